// The user's animation speed: a step from −2 (slowest) to 2 (fastest); every
// speed-dependent time is divided by 1.25 to the power of the step.
#pragma once

namespace brimlatch {
class UserDefaults;
}

namespace brimlatch::latch {

struct MotionSpeed {
    static constexpr const char* settingKey = "motionSpeed";

    int step = 0;

    /// The step clamped to −2 … 2.
    static MotionSpeed clamped(long long step);
    /// The setting as it is now (an absent key is step 0). Read each time a
    /// motion is made, so a change applies to the next motion.
    static MotionSpeed current(const UserDefaults& defaults);

    double scale() const;
    /// A time at this speed.
    double scaled(double seconds) const { return seconds / scale(); }

    bool operator==(const MotionSpeed&) const = default;
};

}  // namespace brimlatch::latch
