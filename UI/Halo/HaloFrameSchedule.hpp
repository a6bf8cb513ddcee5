// Builds a halo's key frames off the main thread and hands them back on the
// main actor, newest only: every schedule, withdrawal or tear-down raises a
// generation, and frames built for an older generation are dropped. Frames
// that come back after the schedule is gone are dropped too. Main actor only.
#pragma once

#include <cstdint>
#include <functional>

#include "Core/Runtime/WeakSelf.hpp"
#include "UI/Halo/HaloFrames.hpp"
#include "UI/Halo/HaloPlan.hpp"

namespace brimlatch::halo {

class HaloFrameSchedule {
  public:
    using Apply = std::function<void(const HaloFrames&)>;

    explicit HaloFrameSchedule(Apply apply);
    HaloFrameSchedule(const HaloFrameSchedule&) = delete;
    HaloFrameSchedule& operator=(const HaloFrameSchedule&) = delete;

    /// Builds the frames of a copy of `plan` from plan time `from` in the
    /// background; they are applied unless something newer comes first.
    void schedule(const HaloPlan& plan, double from, const HaloFrames::Sizes& sizes);
    /// Drops the frames still being built.
    void invalidate();
    std::uint64_t generation() const { return generation_; }

  private:
    Apply apply_;
    std::uint64_t generation_ = 0;
    WeakSelf<HaloFrameSchedule> self_{this};
};

}  // namespace brimlatch::halo
