// Which screen edge the edge strip uses. Stored in the "edgeSide" setting as
// "auto", "right" or "left".
#pragma once

namespace brimlatch {

enum class EdgeSidePreference { automatic, right, left };

}  // namespace brimlatch
