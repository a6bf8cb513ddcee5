/*
 * Keeps the quiet flag and the time the filter was last heard from, both in memory and in the user
 * defaults. Values enter through deliver or through a read started by refreshFromSystem, and
 * successful ones end in setQuiet. While the flag is on, a one-shot timer starts the next read,
 * whose result arms the timer again. Everything here runs on the main actor except the desktop
 * read itself.
 */
#include "Core/Visibility/DoNotDisturbState.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>

#include "Core/Runtime/BackgroundWork.hpp"
#include "Core/Runtime/MainActor.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {

namespace {

const char* word(bool value) {
    return value ? "true" : "false";
}

}  // namespace

DoNotDisturbState::DoNotDisturbState(UserDefaults& defaults, Duration recheckInterval,
                                     Reader readCurrent)
    : defaults_(defaults), readCurrent_(std::move(readCurrent)), recheckInterval_(recheckInterval) {
    isQuiet_ = defaults_.boolean(quietKey, false);
    // A missing or non-numeric entry leaves lastHeard_ empty, which counts as never connected.
    if (auto stored = defaults_.value(lastHeardKey); stored && stored->is_number()) {
        lastHeard_ = Date{stored->get<double>()};
    }
}

DoNotDisturbState::~DoNotDisturbState() = default;

DoNotDisturbState& DoNotDisturbState::shared() {
    static DoNotDisturbState state(UserDefaults::standard(), std::chrono::seconds(60),
                                   readFromDesktop);
    return state;
}

void DoNotDisturbState::readFromDesktop(ReadCompletion completion) {
    // One read at a time, so that answers come back in the order they were
    // asked for.
    BackgroundWork::current().runSeriallyThenPost(
        "DoNotDisturb", [] { return FocusFilter::readCurrent(); }, std::move(completion));
}

void DoNotDisturbState::deliver(bool staysQuiet, std::string_view source, Date at) {
    MainThread::assertOnMainThread();
    diagnostic("dnd: " + std::string(source) + " staysQuiet=" + word(staysQuiet) + " (was " +
               word(isQuiet_) + ")");
    setLastHeard(at);
    setQuiet(staysQuiet);
}

void DoNotDisturbState::refreshFromSystem() {
    MainThread::assertOnMainThread();
    // The completion is bound through self_ rather than this, because a read can finish after the
    // state is gone.
    readCurrent_(self_.bind([](DoNotDisturbState& self, FocusFilter::Reading reading) {
        self.apply(std::move(reading));
    }));
}

void DoNotDisturbState::apply(FocusFilter::Reading reading) {
    if (const bool* staysQuiet = std::get_if<bool>(&reading)) {
        diagnostic(std::string("dnd: current staysQuiet=") + word(*staysQuiet) + " (was " +
                   word(isQuiet_) + ")");
        // A read that finds quiet off says nothing about whether the filter
        // itself reported in, so only a quiet read counts as hearing from it.
        if (*staysQuiet)
            setLastHeard(currentDate());
        setQuiet(*staysQuiet);
    } else if (std::holds_alternative<FocusFilter::NotFound>(reading)) {
        diagnostic(std::string("dnd: current notFound (was ") + word(isQuiet_) + ")");
        // No filter in effect means nothing asks for quiet, so the flag is cleared, unlike after a
        // failed read.
        setQuiet(false);
    } else {
        diagnostic(std::string("dnd: current failed, keeping ") + word(isQuiet_) + ": " +
                   std::get<FocusFilter::Failure>(reading).message);
        // A failure bypasses setQuiet, and the timer that led here has already fired, so without
        // this call a quiet state would stop being read again.
        scheduleRecheck();
    }
}

void DoNotDisturbState::setLastHeard(Date at) {
    defaults_.set(lastHeardKey, at.secondsSinceReferenceDate);
    if (lastHeard_ == at)
        return;
    lastHeard_ = at;
    changed_.emit();
}

void DoNotDisturbState::setQuiet(bool quiet) {
    if (quiet != isQuiet_) {
        isQuiet_ = quiet;
        defaults_.setBoolean(quietKey, quiet);
        changed_.emit();
    }
    // This runs even when the value is unchanged, so each report restarts the full interval and
    // keeps the reads going.
    scheduleRecheck();
}

void DoNotDisturbState::scheduleRecheck() {
    // Cancelling first leaves at most one timer pending, and none once quiet has ended.
    recheck_.cancel();
    if (!isQuiet_)
        return;
    // The timer is cancelled when the state goes away, so it never outlives it.
    recheck_ = MainActor::current().after(recheckInterval_, [this] { refreshFromSystem(); });
}

}  // namespace brimlatch
