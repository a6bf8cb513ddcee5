// Whether the application stays quiet because the desktop asks it to. The
// value arrives from the focus filter (delivered, or read on request), is
// kept across launches, and while quiet is re-read every minute so that a
// missed end of quiet does not keep the application silent for good.
// Main actor only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "Core/Runtime/Signal.hpp"
#include "Core/Runtime/TimerHandle.hpp"
#include "Core/Runtime/WeakSelf.hpp"
#include "Platform/Desktop/FocusFilter.hpp"
#include "Shared/Text/Date.hpp"

namespace brimlatch {

class UserDefaults;

class DoNotDisturbState {
  public:
    /// Called once per read with what the focus filter says; on the main actor.
    using ReadCompletion = std::function<void(FocusFilter::Reading)>;
    /// Starts reading the focus filter currently in effect.
    using Reader = std::function<void(ReadCompletion)>;

    static constexpr const char* quietKey = "doNotDisturbQuiet";
    static constexpr const char* lastHeardKey = "doNotDisturbLastHeard";
    /// Where the user sets up the focus that asks for quiet.
    static constexpr const char* settingsURL =
        "x-apple.systempreferences:com.apple.Focus-Settings.extension";

    DoNotDisturbState(UserDefaults& defaults, Duration recheckInterval, Reader readCurrent);
    ~DoNotDisturbState();
    DoNotDisturbState(const DoNotDisturbState&) = delete;
    DoNotDisturbState& operator=(const DoNotDisturbState&) = delete;

    /// The application's one instance: the standard settings, a 60 s re-read,
    /// and readFromDesktop.
    static DoNotDisturbState& shared();
    /// Reads the desktop's focus filter on the background workers, one read
    /// at a time, and completes on the main actor.
    static void readFromDesktop(ReadCompletion completion);

    bool isQuiet() const { return isQuiet_; }
    std::optional<Date> lastHeard() const { return lastHeard_; }
    /// Whether the filter was ever heard from.
    bool isConnected() const { return lastHeard_.has_value(); }
    /// Fires after `isQuiet` or `lastHeard` changed.
    Signal<>& changed() { return changed_; }

    /// Reads the filter in effect and takes its value; never fails.
    void refreshFromSystem();
    /// Takes a value the focus filter reported.
    void deliver(bool staysQuiet, std::string_view source, Date at);

  private:
    void setQuiet(bool quiet);
    void scheduleRecheck();
    void setLastHeard(Date at);
    void apply(FocusFilter::Reading reading);

    UserDefaults& defaults_;
    Reader readCurrent_;
    Duration recheckInterval_;
    bool isQuiet_ = false;
    std::optional<Date> lastHeard_;
    TimerHandle recheck_;
    Signal<> changed_;
    // Completions of reads still running hold this weakly.
    WeakSelf<DoNotDisturbState> self_{this};
};

}  // namespace brimlatch
