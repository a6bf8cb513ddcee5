// A notch panel's presentation as the views see it: shut, peeking open for a
// moment, or open.
#pragma once

namespace brimlatch {

enum class PanelPresentation { collapsed, peeking, expanded };

}  // namespace brimlatch
