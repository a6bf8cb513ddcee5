/*
 * Maps the stored text to one placement case; an absent or unrecognised text means all displays.
 */
#include "Windows/Geometry/NotchPlacement.hpp"

namespace brimlatch {

NotchPlacement::NotchPlacement(const std::optional<std::string_view>& stored) {
    static constexpr std::string_view displayPrefix = "display:";
    if (!stored) {
        value = allDisplays{};
    } else if (*stored == "lastClicked") {
        value = lastClicked{};
    } else if (*stored == "builtInOnly") {
        value = builtIn{};
    } else if (stored->starts_with(displayPrefix)) {
        // Everything after the prefix is the identifier, so a bare "display:" gives an empty one.
        value = display{std::string(stored->substr(displayPrefix.size()))};
    } else {
        value = allDisplays{};
    }
}

}  // namespace brimlatch
