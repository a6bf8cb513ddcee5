/*
 * Narrows the sessions to those the frontmost application hosts itself and picks the one it shows.
 * inView runs the whole chain: hostedByFrontmostApp filters the sessions through hostedBy, then at
 * matches what is left against a fresh observation. An empty result at one step ends the chain
 * with no answer.
 */
#include "Actions/Glance/AlreadyLooking.hpp"

#include <algorithm>

#include "Actions/Jump/TerminalBinder.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch::AlreadyLooking {

bool isInsideMultiplexer(const Session& session) {
    for (const char* marker : {"TMUX_PANE", "HERDR_PANE_ID", "HC_TERMINAL_ID"}) {
        auto found = session.terminal.env.find(marker);
        if (found != session.terminal.env.end() && !found->second.empty()) {
            return true;
        }
    }
    return session.terminal.bundleID == herdrBundleID;
}

std::vector<Session> hostedBy(const std::vector<Session>& sessions, const RunningApplication& front,
                              const std::vector<RunningApplication>& running) {
    std::vector<Session> kept;
    for (const Session& session : sessions) {
        // Without an owner process there is no ancestry to follow up to an application, so the
        // session is dropped. The test also keeps the dereference below valid.
        if (isInsideMultiplexer(session) || !session.terminal.ownerPID) {
            continue;
        }
        auto app = TerminalBinder::hostingApplication(*session.terminal.ownerPID, running);
        if (app && app->pid == front.pid) {
            kept.push_back(session);
        }
    }
    return kept;
}

Hosted hostedByFrontmostApp(const std::vector<Session>& sessions,
                            RunningApplications& applications) {
    auto front = applications.frontmost();
    if (!front) {
        return {};
    }
    auto kept = hostedBy(sessions, *front, applications.list());
    if (kept.empty()) {
        return {};
    }
    return {std::move(kept), std::move(front)};
}

std::optional<std::string> at(const std::vector<Session>& sessions,
                              const GlanceMatch::Observation& observation) {
    auto id = GlanceMatch::seenSession(sessions, observation);
    if (!id) {
        return std::nullopt;
    }
    // The matcher returns a bare identifier, so the session is looked up again to test it for a
    // multiplexer. Sessions coming through inView have already passed that test in hostedBy; it
    // matters for a caller with an unfiltered list.
    auto found = std::find_if(sessions.begin(), sessions.end(),
                              [&](const Session& session) { return session.id == *id; });
    if (found != sessions.end() && !isInsideMultiplexer(*found)) {
        return id;
    }
    diagnostic("looking: " + *id + " is in a multiplexer pane we cannot read, announcing");
    return std::nullopt;
}

std::optional<std::string> inView(const std::vector<Session>& sessions,
                                  RunningApplications& applications) {
    Hosted hosted = hostedByFrontmostApp(sessions, applications);
    if (!hosted.app) {
        return std::nullopt;
    }
    return at(hosted.sessions, GlanceMatch::Observation::read(*hosted.app, false, false));
}

}  // namespace brimlatch::AlreadyLooking
