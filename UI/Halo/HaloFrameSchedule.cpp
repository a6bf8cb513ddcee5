/*
 * Builds key frames in the background and posts them back to the callback, with a generation count
 * that schedule and invalidate both raise so that outdated results are dropped.
 */
#include "UI/Halo/HaloFrameSchedule.hpp"

#include <utility>

#include "Core/Runtime/BackgroundWork.hpp"
#include "Core/Runtime/MainThread.hpp"

namespace brimlatch::halo {

HaloFrameSchedule::HaloFrameSchedule(Apply apply) : apply_(std::move(apply)) {}

void HaloFrameSchedule::schedule(const HaloPlan& plan, double from,
                                 const HaloFrames::Sizes& sizes) {
    MainThread::assertOnMainThread();
    const auto generation = ++generation_;
    BackgroundWork::current().runThenPost(
        [plan, from, sizes] { return HaloFrames(plan, from, sizes); },
        self_.bind([generation](HaloFrameSchedule& self, const HaloFrames& frames) {
            // If request 4 follows request 3, a late result for 3 finds 4 here and is ignored.
            if (self.generation_ == generation && self.apply_) {
                self.apply_(frames);
            }
        }));
}

void HaloFrameSchedule::invalidate() {
    MainThread::assertOnMainThread();
    ++generation_;
}

}  // namespace brimlatch::halo
