/*
 * Carries a jump from its start to a reported outcome. `jump` claims the session's ID, then starts
 * a main-actor task that awaits a route, passes the outcome to the environment and releases the
 * claim. The usual route, `focus`, finds the host application, brings it forward, has the
 * multiplexer layers show their panes and leaves the choice of tab or window to `land`. Failures
 * travel as `JumpOutcome` values, and the first one that settles the matter ends the route. The
 * claimed IDs, the task handles and the installed environment are function-local statics without
 * locks, so they must stay on the main thread.
 */
#include "Actions/Landing/JumpController.hpp"

#include <unistd.h>

#include <map>
#include <set>
#include <variant>

#include "Actions/Accessibility/TabLanding.hpp"
#include "Actions/Jump/HostActivation.hpp"
#include "Actions/Jump/JumpFeedback.hpp"
#include "Actions/Jump/JumpRuleStore.hpp"
#include "Actions/Jump/TerminalBinder.hpp"
#include "Actions/Multiplexers/MultiplexerFocus.hpp"
#include "Core/Runtime/MainActor.hpp"
#include "Platform/Desktop/AccessibilityTree.hpp"
#include "Platform/Desktop/DesktopEntries.hpp"
#include "Shared/Processes/HelperProcess.hpp"

namespace brimlatch::JumpController {

namespace {

// IDs of sessions whose jump has started and not yet reported. `jump` inserts, `runJump` erases,
// and `isInFlight` reads.
std::set<std::string>& inFlight() {
    static std::set<std::string> sessions;
    return sessions;
}

std::shared_ptr<Environment>& installedEnvironment() {
    static std::shared_ptr<Environment> environment;
    return environment;
}

JumpOutcome failed(JumpFailure::Case failure) {
    return {JumpFailure{std::move(failure)}};
}
JumpOutcome focused() {
    return {JumpOutcome::Focused{}};
}

// An ID without a colon is returned whole, because `substr` accepts `npos` as a length:
// "remote:a1" and plain "remote" both give "remote".
std::string namespaceOf(const std::string& id) {
    return id.substr(0, id.find(':'));
}

// Cuts at the first colon only, so "x:a:b" gives "a:b"; an ID without a colon is already the
// agent's own.
std::string agentOwnID(const std::string& id) {
    auto colon = id.find(':');
    return colon == std::string::npos ? id : id.substr(colon + 1);
}

// Looks before it sleeps, so an application already in front costs no wait. With 15 polls of 100
// ms it looks up to 16 times and gives up after about 1.5 seconds.
MainTask<bool> becameFrontmost(RunningApplication app, std::shared_ptr<Environment> environment) {
    for (int sleeps = 0;; ++sleeps) {
        if (environment->isFrontmost(app))
            co_return true;
        if (sleeps == activationPolls)
            co_return false;
        co_await sleepFor(activationPoll);
    }
}

// Gives the application the full polling time to come forward by itself, then activates it once
// and looks a last time after 300 ms. Only an application in front gets as far as the plan's
// strategy.
MainTask<JumpOutcome> desktopRoute(Session session, RunningApplication app, std::string label,
                                   DesktopHostJump::Plan plan,
                                   std::shared_ptr<Environment> environment) {
    if (plan.url)
        environment->workspace->openURL(*plan.url);
    auto forward = becameFrontmost(app, environment);
    if (!co_await forward) {
        environment->activate(app);
        co_await sleepFor(desktopRetrySettle);
        if (!environment->isFrontmost(app))
            co_return failed(JumpFailure::DidNotActivate{label});
    }
    // The strategy's outcome is final; without a strategy, being in front is all that counts as
    // landed.
    if (plan.claudeStrategy) {
        auto landing = plan.claudeStrategy->land(session, app);
        auto outcome = co_await landing;
        co_return outcome;
    }
    co_return focused();
}

/// What the desktop's opener would hand a link of the scheme to; nothing
/// said means nothing opens it. A desktop without the tool cannot tell, and
/// the link is tried. Web links are always tried: with no handler named the
/// opener still falls back to the user's browser ($BROWSER, x-www-browser).
bool schemeHasHandler(const std::string& scheme) {
    if (scheme == "http" || scheme == "https")
        return true;
    constexpr const char* tool = "/usr/bin/xdg-mime";
    if (::access(tool, X_OK) != 0)
        return true;
    // Blocks for as long as the helper runs, within the two-second limit given here, so it belongs
    // on background work. Without an answer the link is still tried.
    auto answer = HelperProcess::run(tool, {"query", "default", "x-scheme-handler/" + scheme},
                                     std::nullopt, std::chrono::seconds(2));
    if (!answer)
        return true;
    auto text = answer->text();
    // Whitespace alone, such as a single newline, counts as no handler, and so does output that
    // yields no text.
    return text && text->find_first_not_of(" \t\r\n") != std::string::npos;
}

MainTask<bool> askWhetherSchemeOpens(std::string scheme) {
    auto asking = onBackground([scheme = std::move(scheme)] { return schemeHasHandler(scheme); });
    auto opens = co_await asking;
    co_return opens;
}

}  // namespace

// Replaces the environment for later jumps only; a running jump holds its own shared pointer to
// the one it started with.
void install(std::shared_ptr<Environment> environment) {
    MainThread::assertOnMainThread();
    installedEnvironment() = std::move(environment);
}

std::shared_ptr<Environment> installed() {
    return installedEnvironment();
}

bool isInFlight(const std::string& sessionID) {
    return inFlight().contains(sessionID);
}

bool jump(const Session& session) {
    auto environment = installed();
    if (!environment)
        return false;
    // The route captures the same environment that receives the report, so an `install` in the
    // middle of a jump cannot split the two.
    return jump(session, environment,
                [environment](Session s) { return focus(std::move(s), environment); });
}

namespace {

// Started jumps by a number of their own, until they have ended.
std::map<unsigned long long, MainTaskHandle>& running() {
    // Keyed by number and not by session ID: the ID is released before the old handle is dropped,
    // so a new jump for the same session may already have its own entry here.
    static std::map<unsigned long long, MainTaskHandle> handles;
    return handles;
}

// Taking `route` by value keeps the callable and its captures alive in this frame while the task
// it returned is running.
MainTask<void> runJump(Session session, std::shared_ptr<Environment> environment,
                       std::function<MainTask<JumpOutcome>(Session)> route,
                       unsigned long long number) {
    auto routed = route(session);
    auto outcome = co_await routed;
    if (const auto* failure = std::get_if<JumpFailure>(&outcome.value)) {
        // Missing Accessibility access goes to the in-card ask and not to the feedback. Other
        // failures are reported under the session's ID, and a landing clears what was reported
        // there.
        if (std::holds_alternative<JumpFailure::NeedsAccessibility>(failure->value)) {
            if (environment->offerAccessibility)
                environment->offerAccessibility(session);
        } else if (environment->feedback) {
            environment->feedback->report(*failure, session.id);
        }
    } else if (environment->feedback) {
        environment->feedback->clear(session.id);
    }
    // Released only after the report, so a newer jump for this session cannot start and then have
    // its feedback overwritten by this one.
    inFlight().erase(session.id);
    // The handle goes once this frame has finished, never from inside it.
    MainActor::current().post([number] { running().erase(number); });
}

}  // namespace

bool jump(const Session& session, std::shared_ptr<Environment> environment,
          std::function<MainTask<JumpOutcome>(Session)> route) {
    MainThread::assertOnMainThread();
    // The insertion is both test and claim: for an ID already in the set `second` is false and
    // nothing starts.
    if (!inFlight().insert(session.id).second)
        return false;
    static unsigned long long started = 0;
    auto number = ++started;
    // The task gets its number before its handle exists, so that it can name its own entry when it
    // asks for removal.
    auto handle = startMainTask(runJump(session, std::move(environment), std::move(route), number));
    running().emplace(number, std::move(handle));
    return true;
}

std::string appLabel(const RunningApplication& app, const Session& session,
                     const Environment& environment) {
    if (environment.applicationName) {
        if (auto name = environment.applicationName(app))
            return *name;
    }
    if (session.terminal.appName)
        return *session.terminal.appName;
    return "The terminal";
}

MainTask<JumpOutcome> focus(Session session, std::shared_ptr<Environment> environment) {
    // Stops before any lookup, since the agent's processes are not on this machine.
    if (namespaceOf(session.id) == "remote")
        co_return failed(JumpFailure::RunsOnAnotherMachine{session.hostName()});

    auto resolving = environment->resolve(session);
    auto resolution = co_await resolving;
    // The order picks the most specific reason: a shared server whose client is unknown, then a
    // recorded terminal that is gone, then no terminal at all. An empty application name counts as
    // none.
    if (std::holds_alternative<HostResolution::Unresolved>(resolution.value)) {
        const auto& terminal = session.terminal;
        if (terminal.sharedServerPID && !terminal.ownerPID)
            co_return failed(JumpFailure::ServerClientUnknown{});
        if (terminal.appName && !terminal.appName->empty())
            co_return failed(JumpFailure::TerminalQuit{*terminal.appName});
        co_return failed(JumpFailure::NoTerminalAttached{});
    }
    if (const auto* unattached = std::get_if<HostResolution::Unattached>(&resolution.value)) {
        if (unattached->notAnswering)
            co_return failed(JumpFailure::MultiplexerNotAnswering{unattached->pane.kind});
        if (unattached->pane.kind == MultiplexerKind::herdrCore)
            co_return failed(JumpFailure::NotShownInHerdr{unattached->pane.paneID});
        co_return failed(JumpFailure::NoTerminalAttached{});
    }
    // The two results without a host have returned above, so `hostValue()` is dereferenced
    // unchecked. A further result without a host must return before this line.
    const TerminalHost host = *resolution.hostValue();
    const std::string label = appLabel(host.app, session, *environment);

    // A desktop plan is considered only when no multiplexer lies between; without a plan the
    // ordinary activation below takes over.
    if (host.hops.empty() && environment->plan) {
        auto planning = environment->plan(session);
        auto plan = co_await planning;
        if (plan) {
            auto route = desktopRoute(session, host.app, label, *plan, environment);
            auto outcome = co_await route;
            co_return outcome;
        }
    }

    environment->activate(host.app);
    auto forward = becameFrontmost(host.app, environment);
    if (!co_await forward)
        co_return failed(JumpFailure::DidNotActivate{label});

    if (host.hops.empty()) {
        auto landing = land(session, host.app, label, false, environment);
        auto outcome = co_await landing;
        co_return outcome;
    }

    // The hops are focused once the application is in front. A failed hop does not end the jump
    // here, so the outer tab can still be brought forward.
    auto focusing =
        environment->focusHops(host.hops, session.terminal.ownerPID, agentOwnID(session.id));
    auto kind = co_await focusing;
    // The last hop is the outermost. If it is a Herdr core, the result of the hops alone decides
    // and no tab or window is searched for.
    if (host.hops.back().pane.kind == MultiplexerKind::herdrCore) {
        if (!kind)
            co_return focused();
        co_return failed(JumpFailure::PaneNotFound{label, *kind});
    }
    // The host application shows the surface, not the agent inside the layers. The terminal,
    // process, environment and folder therefore come from the surface, and the agent's title is
    // dropped before rules and strategies see the copy.
    Session landingCopy = session;
    landingCopy.terminal.tty = host.surface.tty;
    landingCopy.terminal.ownerPID = host.surface.pid;
    landingCopy.terminal.env = host.surface.environment;
    landingCopy.cwd = host.surface.cwd;
    landingCopy.aiTitle.reset();
    auto landing = land(landingCopy, host.app, label, true, environment);
    auto outcome = co_await landing;
    // A failed hop overrides only a successful landing: a tmux failure with `Focused` gives
    // `PaneNotFound`, while with `SurfaceNotFound` the landing's own failure is kept.
    if (kind && std::holds_alternative<JumpOutcome::Focused>(outcome.value))
        co_return failed(JumpFailure::PaneNotFound{label, *kind});
    co_return outcome;
}

// Tries the ways to the surface in turn: custom rule, terminal strategy, tab title, folder, lone
// window, window title. The first success ends the search, and a way that finds nothing mostly
// hands on to the next.
MainTask<JumpOutcome> land(Session session, RunningApplication app, std::string appLabel,
                           bool multiplexed, std::shared_ptr<Environment> environment) {
    const auto& bundleID = app.bundleIdentifier;
    const JumpOutcome notFound = failed(JumpFailure::SurfaceNotFound{appLabel});
    if (bundleID == herdrBundleID)
        co_return notFound;

    if (environment->rules) {
        if (auto rule = environment->rules->rule(bundleID)) {
            // A rule that yields no link for this session falls through to the strategies. An
            // opened link counts as landed without further proof.
            if (auto url = rule->url(session)) {
                // The opener runs detached and never says it found nothing.
                if (environment->opensScheme) {
                    auto asking = environment->opensScheme(url->substr(0, url->find(':')));
                    if (!co_await asking)
                        co_return failed(
                            JumpFailure::NoApplicationForLink{url->substr(0, url->find(':'))});
                }
                environment->workspace->openURL(*url);
                co_return focused();
            }
        }
    }

    if (const auto* strategy = TerminalFocusRegistry::strategy(bundleID)) {
        auto focusing = strategy->focus(session, app, environment->tools);
        if (co_await focusing)
            co_return focused();
    }

    // Terminal's AppleScript step belongs to an application that does not
    // run here; its tab is never confirmed.
    if (bundleID == "com.apple.Terminal" && session.terminal.tty)
        co_return notFound;

    // Checked after rules and strategies, so a jump they have landed ends without asking for
    // access.
    if (!Accessibility::tree().isTrusted())
        co_return failed(JumpFailure::NeedsAccessibility{appLabel});
    if (!axWindows(app))
        co_return notFound;

    // Multiplexed sessions skip the title search and go by folder, which `focus` has set to the
    // surface's.
    if (!multiplexed) {
        auto byTitle = focusTabByTitle(session, app);
        if (co_await byTitle)
            co_return focused();
    }
    auto byFolder = focusSurfaceByCwd(app, session.cwd);
    if (co_await byFolder)
        co_return focused();

    // Read again because the searches above suspend, and windows may have opened or closed
    // meanwhile.
    auto windows = axWindows(app);
    if (!windows)
        co_return notFound;
    // No window at all means the application shows the session, if anything,
    // in a surface it does not list: there is nothing to land on.
    if (windows->empty())
        co_return notFound;
    if (windows->size() == 1) {
        // A tab bar of two or more tabs that nothing above chose from: the
        // window alone does not say that it shows the session.
        auto tabs = frontTabs(app);
        // One window with three tabs is not found; with one tab, or with tabs that cannot be read,
        // it counts as landed.
        if (tabs && tabs->size() >= 2)
            co_return notFound;
        co_return focused();
    }
    if (multiplexed)
        co_return notFound;
    // Reached only with two or more windows and no multiplexer. Without a match no window is
    // raised.
    auto match = uniqueWindowMatch(*windows, {session.projectName(), "claude", "✳"});
    if (!match)
        co_return notFound;
    const AXElement raised = *match;
    Accessibility::tree().perform(raised, "AXRaise");
    co_await sleepFor(raiseSettle);
    // The raise counts only if that same window has the focus after the 200 ms wait.
    auto nowFocused = axFocusedWindow(app);
    if (nowFocused && *nowFocused == raised)
        co_return focused();
    co_return notFound;
}

Environment Environment::live(std::shared_ptr<JumpRuleStore> rules,
                              std::shared_ptr<JumpFeedback> feedback,
                              std::function<void(const Session&)> offerAccessibility) {
    Environment environment;
    environment.resolve = [](Session session) {
        // Listed anew for each jump, so applications started after the environment was built are
        // found too.
        auto applications = RunningApplications::system()->list();
        return TerminalBinder::resolveHostInBackground(
            std::move(session), TerminalHostResolver::live(std::move(applications)));
    };
    environment.plan = [](Session session) { return DesktopHostJump::plan(std::move(session)); };
    environment.activate = [](const RunningApplication& app) { HostActivation::activate(app); };
    environment.isFrontmost = [](const RunningApplication& app) {
        return HostActivation::isFrontmost(app);
    };
    environment.focusHops = [](std::vector<MultiplexerHop> hops,
                               std::optional<std::int64_t> ownerPID,
                               std::optional<std::string> sessionID) {
        return MultiplexerFocus::focus(std::move(hops), ownerPID, std::move(sessionID));
    };
    environment.applicationName = [](const RunningApplication& app) -> std::optional<std::string> {
        if (!app.bundleIdentifier)
            return std::nullopt;
        // Falls back to the identifier itself, so `appLabel` reaches the session's recorded name
        // only for an application without an identifier.
        return DesktopEntries::applicationName(*app.bundleIdentifier)
            .value_or(*app.bundleIdentifier);
    };
    environment.workspace = DesktopWorkspace::system();
    environment.rules = std::move(rules);
    environment.opensScheme = [](std::string scheme) {
        return askWhetherSchemeOpens(std::move(scheme));
    };
    environment.tools = TerminalFocusTools::live();
    environment.feedback = std::move(feedback);
    environment.offerAccessibility = std::move(offerAccessibility);
    return environment;
}

}  // namespace brimlatch::JumpController
