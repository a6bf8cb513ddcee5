// The small checks the glance watcher and the attention coordinator share:
// whether a session runs inside a multiplexer, which sessions the frontmost
// application hosts itself, and which of them the user is looking at.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Actions/Glance/GlanceMatch.hpp"
#include "Core/Session/Session.hpp"
#include "Platform/Desktop/RunningApplications.hpp"

namespace brimlatch::AlreadyLooking {

inline constexpr std::string_view herdrBundleID = "dev.herdr.app";

/// A non-empty "TMUX_PANE", "HERDR_PANE_ID" or "HC_TERMINAL_ID", or the
/// Herdr application as its terminal.
bool isInsideMultiplexer(const Session& session);

struct Hosted {
    std::vector<Session> sessions;
    /// The frontmost application; none when it hosts none of the sessions.
    std::optional<RunningApplication> app;
};

/// The sessions outside multiplexers whose owner process's application is
/// `front`, in the given order. Blocking (it reads process ancestry); any
/// thread.
std::vector<Session> hostedBy(const std::vector<Session>& sessions, const RunningApplication& front,
                              const std::vector<RunningApplication>& running);

/// The sessions the frontmost application hosts directly, with that
/// application. Main actor.
Hosted hostedByFrontmostApp(const std::vector<Session>& sessions,
                            RunningApplications& applications);

/// The session of `sessions` the observation shows; never one inside a
/// multiplexer, whose pane this check cannot see.
std::optional<std::string> at(const std::vector<Session>& sessions,
                              const GlanceMatch::Observation& observation);

/// The attention coordinator's check: the hosted session in view, read
/// without AppleScript and without the screen's text. Main actor.
std::optional<std::string> inView(const std::vector<Session>& sessions,
                                  RunningApplications& applications);

}  // namespace brimlatch::AlreadyLooking
