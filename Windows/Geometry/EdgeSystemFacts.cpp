/*
 * Answers the Dock question by passing on an absent preference.
 */
#include "Windows/Geometry/EdgeSystemFacts.hpp"

#include <optional>

namespace brimlatch::EdgeSystemFacts {

DockSide dockSide() {
    return brimlatch::dockSide(std::nullopt);
}

}  // namespace brimlatch::EdgeSystemFacts
