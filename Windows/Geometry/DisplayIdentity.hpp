// How a screen is known across launches and reconnections: by its display's
// UUID, which "display:" placements store, rather than by its number.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Windows/Geometry/AttachedScreen.hpp"

namespace brimlatch::DisplayIdentity {

/// The screen's display identifier; absent when it has none.
std::optional<std::string> id(const AttachedScreen& screen);

/// The first screen, in list order, whose frame contains the point; null when
/// none does.
const AttachedScreen* screen(Point containing, const std::vector<AttachedScreen>& screens);

bool isBuiltIn(const AttachedScreen& screen);

/// A display UUID in the form placements store: upper-case hexadecimal in
/// 8-4-4-4-12 groups joined by hyphens.
std::string uuidString(const std::array<std::uint8_t, 16>& bytes);

}  // namespace brimlatch::DisplayIdentity
