#include "Core/Visibility/DoNotDisturbState.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <thread>

#include "Platform/Settings/UserDefaults.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {

namespace {

const char* word(bool value) {
    return value ? "true" : "false";
}

// The desktop is asked on a worker thread; the answer comes back to the main
// actor.
void readDesktopFilter(DoNotDisturbState::ReadCompletion completion) {
    std::thread([completion = std::move(completion)]() mutable {
        auto reading = FocusFilter::readCurrent();
        MainActor::current().post(
            [completion = std::move(completion), reading = std::move(reading)]() mutable {
                completion(std::move(reading));
            });
    }).detach();
}

}  // namespace

DoNotDisturbState::DoNotDisturbState(UserDefaults& defaults, Duration recheckInterval,
                                     Reader readCurrent)
    : defaults_(defaults),
      readCurrent_(std::move(readCurrent)),
      recheckInterval_(recheckInterval),
      self_(std::make_shared<DoNotDisturbState*>(this)) {
    isQuiet_ = defaults_.boolean(quietKey, false);
    if (auto stored = defaults_.value(lastHeardKey); stored && stored->is_number()) {
        lastHeard_ = Date{stored->get<double>()};
    }
}

DoNotDisturbState::~DoNotDisturbState() = default;

DoNotDisturbState& DoNotDisturbState::shared() {
    static DoNotDisturbState state(UserDefaults::standard(), std::chrono::seconds(60),
                                   readDesktopFilter);
    return state;
}

void DoNotDisturbState::deliver(bool staysQuiet, std::string_view source, Date at) {
    diagnostic("dnd: " + std::string(source) + " staysQuiet=" + word(staysQuiet) + " (was " +
               word(isQuiet_) + ")");
    setLastHeard(at);
    setQuiet(staysQuiet);
}

void DoNotDisturbState::refreshFromSystem() {
    std::weak_ptr<DoNotDisturbState*> weak = self_;
    readCurrent_([weak](FocusFilter::Reading reading) {
        if (auto self = weak.lock())
            (*self)->apply(std::move(reading));
    });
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
        setQuiet(false);
    } else {
        diagnostic(std::string("dnd: current failed, keeping ") + word(isQuiet_) + ": " +
                   std::get<FocusFilter::Failure>(reading).message);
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
    scheduleRecheck();
}

void DoNotDisturbState::scheduleRecheck() {
    recheck_.cancel();
    if (!isQuiet_)
        return;
    // The timer is cancelled when the state goes away, so it never outlives it.
    recheck_ = MainActor::current().after(recheckInterval_, [this] { refreshFromSystem(); });
}

}  // namespace brimlatch
