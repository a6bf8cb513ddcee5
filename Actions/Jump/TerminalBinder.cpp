#include "Actions/Jump/TerminalBinder.hpp"

#include <algorithm>
#include <limits>

#include "Shared/Processes/ProcessTree.hpp"

namespace brimlatch::TerminalBinder {
namespace {

using Policy = RunningApplication::ActivationPolicy;

/// How far up from a terminal's owner an application is looked for.
constexpr int ancestorLimit = 64;

bool isProcessID(std::int64_t pid) {
    return pid > 0 && pid <= std::numeric_limits<std::int32_t>::max();
}

}  // namespace

void dropBackgroundBinding(TerminalBinding& binding, RunningApplications& applications) {
    if (binding.sharedServerPID || !binding.bundleID) {
        return;
    }
    bool running = false;
    for (const RunningApplication& application : applications.list()) {
        if (application.bundleIdentifier != binding.bundleID) {
            continue;
        }
        if (application.activationPolicy == Policy::regular) {
            return;
        }
        running = true;
    }
    if (running) {
        binding.appName.reset();
        binding.bundleID.reset();
    }
}

std::optional<HostApp> resolveHostApp(const std::vector<std::int64_t>& ancestorPIDs,
                                      RunningApplications& applications) {
    auto listed = applications.list();
    for (std::int64_t pid : ancestorPIDs) {
        auto found = std::find_if(listed.begin(), listed.end(), [&](const auto& application) {
            return application.pid == pid && application.activationPolicy == Policy::regular;
        });
        if (found != listed.end()) {
            return HostApp{pid, found->bundleIdentifier, found->localizedName};
        }
    }
    return std::nullopt;
}

std::optional<RunningApplication> resolveApp(std::int64_t ownerPID,
                                             RunningApplications& applications) {
    if (!isProcessID(ownerPID)) {
        return std::nullopt;
    }
    auto listed = applications.list();
    if (listed.empty()) {
        return std::nullopt;
    }
    auto pid = static_cast<std::int32_t>(ownerPID);
    std::vector<std::int32_t> chain{pid};
    auto above = ProcessTree::ancestors(pid, ancestorLimit);
    chain.insert(chain.end(), above.begin(), above.end());
    for (std::int32_t candidate : chain) {
        auto found = std::find_if(listed.begin(), listed.end(), [&](const auto& application) {
            return application.pid == candidate;
        });
        if (found != listed.end()) {
            return *found;
        }
    }
    return std::nullopt;
}

}  // namespace brimlatch::TerminalBinder
