/*
 * Converts a screen side to its stored text and back; both directions must keep the same two exact
 * spellings.
 */
#include "Windows/Geometry/ScreenSide.hpp"

namespace brimlatch {

std::string_view rawValue(ScreenSide side) {
    return side == ScreenSide::left ? "left" : "right";
}

std::optional<ScreenSide> screenSide(std::string_view rawValue) {
    if (rawValue == "left") {
        return ScreenSide::left;
    }
    if (rawValue == "right") {
        return ScreenSide::right;
    }
    return std::nullopt;
}

}  // namespace brimlatch
