/*
 * Matches process ids and bundle identifiers against the list of running applications to tell
 * which one shows a session. The lookups by process share one test, regularApplication, and try
 * the candidates in the order of the process chain, not of the application list. resolveHost takes
 * another path: it hands the owner process or the Herdr core terminal to a TerminalHostResolver,
 * and resolveHostInBackground does the same away from the main actor.
 */
#include "Actions/Jump/TerminalBinder.hpp"

#include <algorithm>
#include <limits>

#include "Platform/Desktop/DesktopEntries.hpp"
#include "Shared/Processes/ProcessTree.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch::TerminalBinder {
namespace {

using Policy = RunningApplication::ActivationPolicy;

bool isRegular(const RunningApplication& application) {
    return application.bundleIdentifier && application.activationPolicy == Policy::regular;
}

/// The regular application with that process id among `listed`.
const RunningApplication* regularApplication(const std::vector<RunningApplication>& listed,
                                             std::int64_t pid) {
    // The result points into `listed`, so it is good only while that vector lives unchanged; both
    // callers copy from it before they return.
    auto found = std::find_if(listed.begin(), listed.end(), [&](const auto& application) {
        return application.pid == pid && isRegular(application);
    });
    return found == listed.end() ? nullptr : &*found;
}

}  // namespace

void dropBackgroundBinding(TerminalBinding& binding, RunningApplications& applications) {
    // The same test as in the overload below, made early so that a binding with nothing to drop
    // does not cost a listing.
    if (binding.sharedServerPID || !binding.bundleID) {
        return;
    }
    dropBackgroundBinding(binding, applications.list());
}

void dropBackgroundBinding(TerminalBinding& binding,
                           const std::vector<RunningApplication>& listed) {
    if (binding.sharedServerPID || !binding.bundleID) {
        return;
    }
    bool running = false;
    for (const RunningApplication& application : listed) {
        if (application.bundleIdentifier != binding.bundleID) {
            continue;
        }
        // One regular instance is enough to keep the binding, even when background instances with
        // the same identifier were listed before it.
        if (application.activationPolicy == Policy::regular) {
            return;
        }
        running = true;
    }
    if (!running) {
        return;  // a terminal that is not running keeps its binding
    }
    diagnostic("binding: " + binding.appName.value_or(*binding.bundleID) +
               " is not a regular application, resolving the terminal again");
    binding.appName.reset();
    binding.bundleID.reset();
}

std::optional<HostCandidate> resolveHostApp(const std::vector<std::int64_t>& ancestorPIDs,
                                            RunningApplications& applications) {
    auto listed = applications.list();
    for (std::int64_t pid : ancestorPIDs) {
        if (const RunningApplication* application = regularApplication(listed, pid)) {
            return HostCandidate{application->pid, *application->bundleIdentifier,
                                 applicationName(*application)};
        }
    }
    return std::nullopt;
}

std::string applicationName(const RunningApplication& application) {
    // resolveHostApp and resolveApp do not get here, since a regular application has an
    // identifier; it serves direct callers.
    if (!application.bundleIdentifier) {
        return application.localizedName.value_or("");
    }
    return DesktopEntries::applicationName(*application.bundleIdentifier)
        .value_or(*application.bundleIdentifier);
}

std::optional<RunningApplication> resolveApp(std::int64_t ownerPID,
                                             RunningApplications& applications) {
    auto found = hostingApplication(ownerPID, applications.list());
    if (found) {
        found->localizedName = applicationName(*found);
    }
    return found;
}

std::optional<RunningApplication> hostingApplication(
    std::int64_t ownerPID, const std::vector<RunningApplication>& listed) {
    // Checked before the cast to 32 bits, which would turn 4294967297 into process 1 and so find
    // the wrong application.
    if (ownerPID <= 0 || ownerPID > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    // With no applications there is nothing to match, so the walk through the process tree is
    // spared.
    if (listed.empty()) {
        return std::nullopt;
    }
    auto pid = static_cast<std::int32_t>(ownerPID);
    // The owner itself comes first: a terminal that is its own owner process is found before any
    // application above it.
    std::vector<std::int32_t> chain{pid};
    auto above = ProcessTree::ancestors(pid, ownerAncestorLimit);
    chain.insert(chain.end(), above.begin(), above.end());
    for (std::int32_t candidate : chain) {
        if (const RunningApplication* application = regularApplication(listed, candidate)) {
            return *application;
        }
    }
    return std::nullopt;
}

HostResolution resolveHost(const Session& session, const TerminalHostResolver& resolver) {
    const TerminalBinding& binding = session.terminal;
    if (binding.ownerPID) {
        return resolver.resolve(*binding.ownerPID, binding.tty, binding.env, session.cwd);
    }
    // The part of the identifier before the first colon, so "herdr:42" gives "herdr"; without a
    // colon, find returns npos and the whole identifier is compared.
    if (session.id.substr(0, session.id.find(':')) != "herdr") {
        return HostResolution::unresolved();
    }
    auto pane = MultiplexerPane::herdrCoreTerminal(binding.env);
    if (!pane) {
        return HostResolution::unresolved();
    }
    return resolver.resolve(*pane, session.cwd);
}

MainTask<HostResolution> resolveHostInBackground(Session session, TerminalHostResolver resolver) {
    // The session and resolver are moved into the work, so it does not depend on objects the
    // caller may change or destroy meanwhile.
    auto resolving = onBackground([session = std::move(session), resolver = std::move(resolver)] {
        return resolveHost(session, resolver);
    });
    co_return co_await resolving;
}

}  // namespace brimlatch::TerminalBinder
