#include "Actions/Jump/TerminalBinder.hpp"

#include <algorithm>
#include <limits>
#include <vector>

#include "Shared/Processes/ProcessTree.hpp"

namespace brimlatch::TerminalBinder {

std::optional<RunningApplication> resolveApp(std::int64_t ownerPID,
                                             RunningApplications& applications) {
    if (ownerPID < 1 || ownerPID > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    const auto pid = static_cast<std::int32_t>(ownerPID);
    std::vector<std::int32_t> chain = {pid};
    auto ancestors = ProcessTree::ancestors(pid, ancestorLimit);
    chain.insert(chain.end(), ancestors.begin(), ancestors.end());
    const std::vector<RunningApplication> running = applications.list();
    for (std::int32_t candidate : chain) {
        auto found = std::find_if(
            running.begin(), running.end(), [candidate](const RunningApplication& app) {
                return app.pid == candidate && app.bundleIdentifier &&
                       app.activationPolicy == RunningApplication::ActivationPolicy::regular;
            });
        if (found != running.end()) {
            return *found;
        }
    }
    return std::nullopt;
}

}  // namespace brimlatch::TerminalBinder
