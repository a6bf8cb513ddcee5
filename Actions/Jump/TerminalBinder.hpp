// Ties a session's terminal binding to the desktop application that shows it:
// the first regular application among a hook's reported ancestors, the
// regular application that hosts a terminal's owner process, and dropping a
// binding to an application that runs only in the background. A regular
// application has a bundle identifier and shows in the window switcher.
// Without a desktop there are no applications, and a binding keeps its
// terminal and process only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Actions/Jump/TerminalHostResolver.hpp"
#include "Core/Runtime/MainTask.hpp"
#include "Core/Session/Session.hpp"
#include "Core/Session/TerminalBinding.hpp"
#include "Platform/Desktop/RunningApplications.hpp"

namespace brimlatch::TerminalBinder {

/// How many ancestors of an owner process are searched for its application.
inline constexpr int ownerAncestorLimit = 15;

/// The application found for a reported ancestry.
struct HostCandidate {
    std::int64_t pid = 0;
    std::string bundleID;
    std::optional<std::string> name;
    friend bool operator==(const HostCandidate&, const HostCandidate&) = default;
};

/// Clears the application of a binding whose bundle identifier runs only as
/// background or accessory applications; a binding to a shared server, or
/// to an application that is not running, is left as it is.
void dropBackgroundBinding(TerminalBinding& binding, RunningApplications& applications);
/// The same over applications listed once, for many bindings at a time.
void dropBackgroundBinding(TerminalBinding& binding, const std::vector<RunningApplication>& listed);

/// The first regular application among the ancestors, in the order given,
/// by the name its desktop entry gives it.
std::optional<HostCandidate> resolveHostApp(const std::vector<std::int64_t>& ancestorPIDs,
                                            RunningApplications& applications);

/// The regular application that is the process or one of its nearest
/// ancestors, by the name its desktop entry gives it.
std::optional<RunningApplication> resolveApp(std::int64_t ownerPID,
                                             RunningApplications& applications);
/// The same application as listed, without looking for its name: for
/// telling which application hosts a process, often.
std::optional<RunningApplication> hostingApplication(std::int64_t ownerPID,
                                                     const std::vector<RunningApplication>& listed);
/// What the user calls an application: its desktop entry's name, else its
/// class. Never its window's title, which says whatever the shell in it
/// set last.
std::string applicationName(const RunningApplication& application);

/// Where a session shows: through its owner process, or, for a session of
/// a Herdr core without one, through the core terminal its variables name.
/// Blocking (see TerminalHostResolver).
HostResolution resolveHost(const Session& session, const TerminalHostResolver& resolver);

/// resolveHost on background work, awaited: a multiplexer that does not
/// answer holds the resolution up for its time limit, not the main actor.
MainTask<HostResolution> resolveHostInBackground(Session session, TerminalHostResolver resolver);

}  // namespace brimlatch::TerminalBinder
