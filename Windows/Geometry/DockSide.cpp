/*
 * Maps an orientation name to a side by exact, case-sensitive comparison; an absent value equals
 * neither name.
 */
#include "Windows/Geometry/DockSide.hpp"

namespace brimlatch {

DockSide dockSide(const std::optional<std::string_view>& orientation) {
    if (orientation == "left") {
        return DockSide::left;
    }
    if (orientation == "right") {
        return DockSide::right;
    }
    return DockSide::bottom;
}

}  // namespace brimlatch
