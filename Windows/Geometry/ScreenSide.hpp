// The edge of a screen an edge strip sits on, with its stored text.
#pragma once

#include <optional>
#include <string_view>

namespace brimlatch {

enum class ScreenSide { left, right };

std::string_view rawValue(ScreenSide side);
/// The side a stored text names; absent for any other text.
std::optional<ScreenSide> screenSide(std::string_view rawValue);

}  // namespace brimlatch
