/*
 * Turns the stored speed step into a time divisor.
 */
#include "UI/Latch/MotionSpeed.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/Settings/UserDefaults.hpp"

namespace brimlatch::latch {

MotionSpeed MotionSpeed::clamped(long long step) {
    // Clamped before narrowing to int, so a huge stored value cannot wrap into range.
    return {static_cast<int>(std::clamp<long long>(step, -2, 2))};
}

MotionSpeed MotionSpeed::current(const UserDefaults& defaults) {
    return clamped(defaults.integer(settingKey, 0));
}

double MotionSpeed::scale() const {
    // Step 2 gives 1.5625, so 0.5 s becomes 0.32 s; step −2 gives 0.64, so 0.32 s becomes 0.5 s.
    return std::pow(1.25, step);
}

}  // namespace brimlatch::latch
