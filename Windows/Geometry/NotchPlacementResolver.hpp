// Which of the attached screens show their panel, from the placement, the
// last clicked screen and full-screen cover.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Windows/Geometry/NotchPlacement.hpp"
#include "Windows/Geometry/ScreenFacts.hpp"

namespace brimlatch::NotchPlacementResolver {

/// The identifiers of the screens whose panel is shown. A choice of one
/// display or of the built-in screens has no fallback: when no such screen is
/// attached, no panel shows. Covered screens are dropped when the user hides
/// the panel over full-screen windows, unless something needs attention.
std::set<std::string> activeScreenIDs(const std::vector<ScreenFacts>& attached,
                                      const NotchPlacement& placement,
                                      const std::optional<std::string>& lastClicked,
                                      bool hidesOverFullScreen, bool needsAttention);

}  // namespace brimlatch::NotchPlacementResolver
