// Taking the user from a session's card to where its agent runs: the host
// application brought to the front, every multiplexer layer made to show the
// session's pane, and the session's own tab, pane or window chosen inside
// the application. Every jump of the application enters through `jump`.
// Main actor only.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Actions/Desktop/DesktopHostJump.hpp"
#include "Actions/Jump/JumpFailure.hpp"
#include "Actions/Jump/TerminalFocusStrategy.hpp"
#include "Actions/Jump/TerminalHostResolver.hpp"
#include "Core/Runtime/MainTask.hpp"
#include "Core/Session/Session.hpp"

namespace brimlatch {

class JumpFeedback;
class JumpRuleStore;

namespace JumpController {

/// The host application is polled this often, this many times, for coming
/// to the front.
inline constexpr std::chrono::milliseconds activationPoll{100};
inline constexpr int activationPolls = 15;
inline constexpr std::chrono::milliseconds desktopRetrySettle{300};
/// The wait after raising a window before its focus is checked.
inline constexpr std::chrono::milliseconds raiseSettle{200};
/// The bundle identifier of the Herdr application.
inline constexpr const char* herdrBundleID = "dev.herdr.app";

/// What a jump reaches outside; the application fills it in at start-up,
/// tests with fakes.
struct Environment {
    std::function<MainTask<HostResolution>(Session)> resolve;
    std::function<MainTask<std::optional<DesktopHostJump::Plan>>(Session)> plan;
    std::function<void(const RunningApplication&)> activate;
    std::function<bool(const RunningApplication&)> isFrontmost;
    std::function<MainTask<std::optional<MultiplexerKind>>(
        std::vector<MultiplexerHop>, std::optional<std::int64_t>, std::optional<std::string>)>
        focusHops;
    /// The name the user knows the application by.
    std::function<std::optional<std::string>(const RunningApplication&)> applicationName;
    std::shared_ptr<DesktopWorkspace> workspace;
    /// The user's custom rules; none before start-up made them.
    std::shared_ptr<JumpRuleStore> rules;
    /// Whether some application opens links of the scheme ("myterm"): the
    /// opener gives no answer of its own. Unset counts as yes.
    std::function<MainTask<bool>(std::string scheme)> opensScheme;
    TerminalFocusTools tools;
    /// Where failures are reported and landings clear them.
    std::shared_ptr<JumpFeedback> feedback;
    /// Starts the in-card ask for Accessibility access.
    std::function<void(const Session&)> offerAccessibility;

    /// This machine's desktop, with the given rules and feedback.
    static Environment live(std::shared_ptr<JumpRuleStore> rules,
                            std::shared_ptr<JumpFeedback> feedback,
                            std::function<void(const Session&)> offerAccessibility);
};

/// The environment `jump` uses; start-up installs it. Main actor only.
void install(std::shared_ptr<Environment> environment);
std::shared_ptr<Environment> installed();

/// Starts a jump with the installed environment; false when a jump for the
/// same session is under way or nothing is installed.
bool jump(const Session& session);
/// Starts a jump that runs `route` and reports its outcome to the
/// environment; false, starting nothing, when a jump for the same session is
/// under way. The jump runs to its end on its own.
bool jump(const Session& session, std::shared_ptr<Environment> environment,
          std::function<MainTask<JumpOutcome>(Session)> route);
/// Whether a jump for that session is under way.
bool isInFlight(const std::string& sessionID);

/// The route from a session to its landed surface. `environment` outlives the task.
MainTask<JumpOutcome> focus(Session session, std::shared_ptr<Environment> environment);
/// The last step, inside the frontmost host application.
MainTask<JumpOutcome> land(Session session, RunningApplication app, std::string appLabel,
                           bool multiplexed, std::shared_ptr<Environment> environment);

/// The name failures give the host: the application's own name, else the
/// one the binding recorded, else "The terminal".
std::string appLabel(const RunningApplication& app, const Session& session,
                     const Environment& environment);

}  // namespace JumpController
}  // namespace brimlatch
