// The in-card ask for access to other applications' windows and tabs, made
// when a jump could not choose a tab for lack of it: one ask for the whole
// application, bound to one session's card at a time. Once the user agrees
// it waits for access to be switched on and then completes the jump itself.
// On X11 access is never withheld, so the ask arises only where the desktop
// cannot be read at all; its behaviour is driven through its functions.
// Main actor only.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Core/Runtime/Signal.hpp"
#include "Core/Runtime/TimerHandle.hpp"
#include "Core/Session/Session.hpp"

namespace brimlatch {

class AccessibilityAsk {
  public:
    enum class Stage { offered, waiting, granted };

    static constexpr std::chrono::seconds offerLife{30};
    static constexpr int maxChecks = 180;
    static constexpr std::chrono::milliseconds grantedNote{2500};

    AccessibilityAsk(std::function<bool()> isTrusted, std::function<void()> prompt,
                     std::function<void(const Session&)> jump,
                     Duration pollInterval = std::chrono::seconds(1));
    AccessibilityAsk(const AccessibilityAsk&) = delete;
    AccessibilityAsk& operator=(const AccessibilityAsk&) = delete;

    /// The application's ask: access as the desktop reader reports it, no
    /// system request to show, and the ordinary jump.
    static AccessibilityAsk& shared();

    std::optional<Stage> stage() const { return stage_; }
    std::optional<std::string> sessionID() const { return sessionID_; }

    /// Shows the ask on the session's card, unless an ask is waiting for access.
    void offer(const Session& session);
    /// The user agreed: asks the system and watches for access.
    void accept();
    /// Withdraws the ask.
    void dismiss();

    /// Fires after `stage` or `sessionID` changed.
    Signal<>& changed() { return changed_; }

  private:
    void set(std::optional<Stage> stage, std::optional<std::string> sessionID);
    void check(int made, unsigned long long offer);

    std::function<bool()> isTrusted_;
    std::function<void()> prompt_;
    std::function<void(const Session&)> jump_;
    Duration pollInterval_;
    std::optional<Stage> stage_;
    std::optional<std::string> sessionID_;
    std::optional<Session> session_;
    // Each offer's own number: a watch closes only the ask it granted.
    unsigned long long offers_ = 0;
    TimerHandle watch_;
    TimerHandle expiry_;
    Signal<> changed_;
};

namespace AccessibilityPermission {
/// The name of the setting that grants access.
inline constexpr const char* paneName = "Accessibility";
/// Where the user switches access on, in the words the ask uses.
inline constexpr const char* settingsPath = "System Settings > Privacy & Security > Accessibility";
}  // namespace AccessibilityPermission

/// The card's lines for a stage, first the one that leads: the offer's
/// explanation (also without a stage), the wait's instruction, the grant.
std::vector<std::string> accessibilityAskLines(std::optional<AccessibilityAsk::Stage> stage);

}  // namespace brimlatch
