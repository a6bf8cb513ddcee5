// The screen edge the Dock sits on.
#pragma once

#include <optional>
#include <string_view>

namespace brimlatch {

enum class DockSide { bottom, left, right };

/// The side named by the Dock's "orientation" preference: "left" and "right"
/// name theirs; anything else, or nothing readable, means the bottom.
DockSide dockSide(const std::optional<std::string_view>& orientation);

}  // namespace brimlatch
