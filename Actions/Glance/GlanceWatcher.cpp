/*
 * Marks a finished session as read once the user has kept it in view for the dwell time. start()
 * subscribes to application activations, and reevaluate() begins a poll() run when something is
 * unread and an application is in front. Each round of poll() collects candidates(), turns the
 * multiplexed ones into client surfaces, observes the front application and feeds the match to the
 * run's GlanceDwell. The run ends when no candidate is left, and a later reevaluate() starts
 * another.
 */
#include "Actions/Glance/GlanceWatcher.hpp"

#include <algorithm>

#include "Actions/Glance/AlreadyLooking.hpp"
#include "Actions/Glance/GlanceDwell.hpp"
#include "Actions/Jump/TerminalBinder.hpp"
#include "Actions/Multiplexers/MultiplexerView.hpp"
#include "Core/Runtime/MainActor.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Platform/Desktop/ScreenLock.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {

namespace {

/// The part of an identifier after its first ":", the whole without one.
std::string nativeID(const std::string& id) {
    auto colon = id.find(':');
    return colon == std::string::npos ? id : id.substr(colon + 1);
}

}  // namespace

GlanceWatcher::Environment GlanceWatcher::Environment::live() {
    // The two lambdas below share ownership of this object, so it stays alive for as long as a
    // copy of them does.
    std::shared_ptr<RunningApplications> running = RunningApplications::system();
    Environment environment;
    environment.frontmost = [running] { return running->frontmost(); };
    environment.applications = [running] { return running->list(); };
    environment.hostedBy = AlreadyLooking::hostedBy;
    environment.resolveHost = [](const Session& session,
                                 const std::vector<RunningApplication>& applications) {
        return TerminalBinder::resolveHost(session, TerminalHostResolver::live(applications));
    };
    environment.readPanes = [](std::vector<MultiplexerHop> hops, std::optional<std::int64_t> owner,
                               std::optional<std::string> sessionID) {
        return MultiplexerView::read(std::move(hops), owner, std::move(sessionID));
    };
    environment.observe = GlanceMatch::Observation::read;
    environment.screenLocked = [] { return ScreenLock::current().isLocked(); };
    environment.activations = ApplicationActivation::system();
    return environment;
}

GlanceWatcher::GlanceWatcher(SessionStore& store, Environment environment)
    : store_(store), environment_(std::move(environment)) {}

GlanceWatcher::~GlanceWatcher() {
    stop();
}

// A session that waits for input counts as a finish too, provided its inquiry closes the turn;
// other waiting sessions are left out. A done session counts just while it is unread.
bool GlanceWatcher::isUnreadFinish(const Session& session) {
    if (session.status.is(SessionStatus::Case::done)) {
        return session.readness() == Session::Readness::unread;
    }
    const auto* waiting = session.status.as<SessionStatus::WaitingForInput>();
    return waiting && waiting->inquiry.closesTurn == true;
}

void GlanceWatcher::start() {
    MainThread::assertOnMainThread();
    // The flag keeps a second start() from subscribing twice, yet that call still takes a fresh
    // look below.
    if (!watching_) {
        watching_ = true;
        environment_.activations->startWatching(
            self_.bind([](GlanceWatcher& self) { self.reevaluate(); }));
    }
    reevaluate();
}

void GlanceWatcher::stop() {
    MainThread::assertOnMainThread();
    if (watching_) {
        watching_ = false;
        environment_.activations->stopWatching();
    }
    // The handle is replaced as well as cancelled, so that a later start() can begin a new run
    // while the old one is still unwinding.
    poller_.cancel();
    poller_ = MainTaskHandle();
}

void GlanceWatcher::reevaluate() {
    MainThread::assertOnMainThread();
    // One run at a time. A trigger that arrives during a run leaves a flag, which poll() reads
    // before it gives up for lack of candidates.
    if (poller_.isRunning()) {
        lookAgain_ = true;
        return;
    }
    // Nothing unread, or nothing in front: no look, no timer, no wake-up.
    if (unreadFinishes().empty() || !environment_.frontmost()) {
        return;
    }
    auto polling = poll();
    poller_ = startMainTask(std::move(polling));
}

std::vector<Session> GlanceWatcher::unreadFinishes() const {
    std::vector<Session> found;
    for (const auto& [id, session] : store_.sessions()) {
        if (isUnreadFinish(session) && !leavesAlone(id)) {
            found.push_back(session);
        }
    }
    return found;
}

// Reads the store and the list of applications before the first suspension. The background closure
// captures copies of these and of the two functions it calls, not `this`, so it touches no member
// off the main thread.
MainTask<GlanceWatcher::Candidates> GlanceWatcher::candidates() {
    Candidates found;
    std::vector<Session> unread = unreadFinishes();
    found.app = environment_.frontmost();
    if (!found.app || unread.empty()) {
        co_return found;
    }
    std::vector<RunningApplication> running = environment_.applications();
    // Resolving asks the multiplexers, each for up to its time limit: never
    // on the main actor.
    auto resolving =
        onBackground([unread = std::move(unread), front = *found.app, running = std::move(running),
                      hostedBy = environment_.hostedBy, resolveHost = environment_.resolveHost] {
            std::pair<std::vector<Session>, Multiplexed> resolved;
            resolved.first = hostedBy(unread, front, running);
            for (const Session& session : unread) {
                if (!AlreadyLooking::isInsideMultiplexer(session)) {
                    continue;
                }
                HostResolution resolution = resolveHost(session, running);
                const TerminalHost* host = resolution.hostValue();
                // The host must be reached through at least one hop and its terminal must be the
                // frontmost application. clientSurfaces() relies on the first condition when it
                // takes the last hop.
                if (host && !host->hops.empty() && host->app.pid == front.pid) {
                    resolved.second.emplace_back(session, *host);
                }
            }
            return resolved;
        });
    auto resolved = co_await resolving;
    found.direct = std::move(resolved.first);
    found.multiplexed = std::move(resolved.second);
    co_return found;
}

MainTask<std::vector<GlanceMatch::ClientSurface>> GlanceWatcher::clientSurfaces(
    Multiplexed multiplexed) {
    std::vector<GlanceMatch::MultiplexedCandidate> seen;
    // The panes are read one after the other, so the candidates keep the order of `multiplexed`,
    // and grouping() derives the order of the surfaces from it.
    for (auto& [session, host] : multiplexed) {
        auto reading =
            environment_.readPanes(host.hops, session.terminal.ownerPID, nativeID(session.id));
        GlanceMatch::MultiplexedCandidate candidate;
        candidate.reading = co_await reading;
        candidate.id = session.id;
        candidate.client = host.surface;
        candidate.isHostWindow = host.hops.back().pane.kind == MultiplexerKind::herdrCore;
        seen.push_back(std::move(candidate));
    }
    co_return GlanceMatch::ClientSurface::grouping(seen);
}

MainTask<void> GlanceWatcher::poll() {
    // Lives outside the loop because a dwell spans several rounds. A new run starts with nothing
    // fired, so a session reported in an earlier run can be reported again.
    GlanceDwell steady{dwell, std::nullopt, {}};
    bool announced = false;
    while (true) {
        // Cleared before the look and not after it, so that a trigger arriving while candidates()
        // is suspended survives until the test below.
        lookAgain_ = false;
        auto looking = candidates();
        Candidates found = co_await looking;
        // stop() may have run during the wait, even from the destructor, so a cancelled run must
        // leave before it uses a member again.
        if (co_await taskCancelled()) {
            co_return;
        }
        if (found.isEmpty()) {
            if (lookAgain_) {
                continue;  // a finish or an activation came while this look ran
            }
            break;
        }
        if (!announced) {
            announced = true;
            diagnostic("glance: watching " +
                       std::to_string(found.direct.size() + found.multiplexed.size()) +
                       " unread finish(es)");
        }
        std::optional<std::string> match;
        // Nobody sees a locked screen, whatever window it keeps active: no
        // look, and the dwell starts over once it is unlocked.
        if (!environment_.screenLocked || !environment_.screenLocked()) {
            auto reading = clientSurfaces(std::move(found.multiplexed));
            auto clients = co_await reading;
            if (co_await taskCancelled()) {
                co_return;
            }
            // Another application came to the front while the hosts were
            // resolved: this look saw nothing.
            if (environment_.frontmost() == found.app) {
                // The screen's text is requested just when there are clients, since the rules that
                // compare it with pane texts are the ones for clients.
                auto observation = environment_.observe(*found.app, true, !clients.empty());
                match = GlanceMatch::seenSession(found.direct, clients, observation);
            }
        }
        // Called without a match too, so that a locked screen, a switch of application or an
        // unclear look restarts the timing. With a round each second and a dwell of two, a match
        // first seen at 0 and still there at 2 is reported then.
        if (auto id = steady.observe(match, MainActor::current().now())) {
            diagnostic("glance: user visited " + *id + ", marking read");
            store_.markDoneRead(*id, "glance");
        }
        // The larger value applies, so a pollInterval below shortestSleep, even zero, cannot
        // shorten the pause further.
        co_await sleepFor(std::max<Duration>(pollInterval, shortestSleep));
        if (co_await taskCancelled()) {
            co_return;
        }
    }
    // A cancelled run leaves its handle to stop(); this one ended by itself.
    poller_ = MainTaskHandle();
}

}  // namespace brimlatch
