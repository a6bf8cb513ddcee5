/*
 * Runs the popup's life on the main thread: toggle() opens or replaces, choose() applies a
 * companion at once or parks the commit behind a timer, and dismiss() closes. Replacing and
 * closing both pass through settleChoice(), so a parked commit runs once, whichever comes first.
 */
#include "UI/Pickers/NotchPickerState.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

#include "Core/Runtime/MainActor.hpp"

namespace brimlatch {

NotchPickerState& NotchPickerState::shared() {
    static auto* state = new NotchPickerState();
    return *state;
}
namespace {

/// A clip length as a timer delay. The length comes from a companion's
/// animation data: an absurd one must not overflow the clock, so it is held
/// to a day, far beyond any clip.
Duration clipDelay(double seconds) {
    constexpr double longest = 24 * 60 * 60;
    return std::chrono::duration_cast<Duration>(
        std::chrono::duration<double>(std::min(seconds, longest)));
}

}  // namespace

void NotchPickerState::toggle(const std::string& id, Payload payload) {
    MainThread::assertOnMainThread();
    if (openID_ == id) {
        dismiss();
        return;
    }
    settleChoice();
    // The id changes before the payload, here and in dismiss(), so openIDChanged listeners still
    // read the former payload.
    setOpenID(id);
    setPayload(std::move(payload));
}

void NotchPickerState::close(const std::string& id) {
    MainThread::assertOnMainThread();
    if (openID_ == id) {
        dismiss();
    }
}

void NotchPickerState::dismiss() {
    MainThread::assertOnMainThread();
    if (!openID_) {
        return;
    }
    settleChoice();
    setOpenID(std::nullopt);
    setPayload(std::nullopt);
}

void NotchPickerState::choose(const std::string& companion, double playing) {
    MainThread::assertOnMainThread();
    const auto* grid = payload_ ? std::get_if<companions>(&*payload_) : nullptr;
    if (grid == nullptr || choosingID_) {
        return;
    }
    // Copied, because the callback may change the payload that holds it.
    auto commit = grid->grid.commit;
    // Written as a negation so that NaN, like zero or a negative length, counts as no clip.
    if (!(playing > 0)) {
        if (commit) {
            commit(companion);
        }
        dismiss();
        return;
    }
    setChoosingID(companion);
    pendingCommit_ = [commit = std::move(commit), companion] {
        if (commit) {
            commit(companion);
        }
    };
    // The handle is a member: destroying the state cancels the timer.
    chooseTask_ = MainActor::current().after(clipDelay(playing), [this] { dismiss(); });
}

void NotchPickerState::settleChoice() {
    chooseTask_.cancel();
    // Emptied before the call, so a commit that itself closes the popup finds nothing left to run.
    auto commit = std::exchange(pendingCommit_, {});
    setChoosingID(std::nullopt);
    if (commit) {
        commit();
    }
}

void NotchPickerState::setOpenID(std::optional<std::string> id) {
    if (openID_ != id) {
        openID_ = std::move(id);
        openIDChanged.emit();
    }
}

void NotchPickerState::setPayload(std::optional<Payload> payload) {
    payload_ = std::move(payload);
    payloadChanged.emit();
}

void NotchPickerState::setChoosingID(std::optional<std::string> id) {
    if (choosingID_ != id) {
        choosingID_ = std::move(id);
        choosingIDChanged.emit();
    }
}

}  // namespace brimlatch
