// Where the panel lives: at the notch, or as a strip on a screen edge.
// Stored in the "panelHome" setting as "notch" or "edge".
#pragma once

namespace brimlatch {

enum class PanelHome { notch, edge };

}  // namespace brimlatch
