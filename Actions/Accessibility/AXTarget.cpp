#include "Actions/Accessibility/AXTarget.hpp"

#include <map>
#include <string>

#include "Core/Runtime/MainThread.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch::AXTarget {

namespace {
/// Lives as long as the application and is never pruned: an entry goes
/// only when a later read of its process ends other than by a time-out.
std::map<std::int32_t, Date>& silentUntil() {
    static std::map<std::int32_t, Date> dates;
    return dates;
}
}  // namespace

bool isSilent(std::int32_t pid, Date now) {
    MainThread::assertOnMainThread();
    auto found = silentUntil().find(pid);
    return found != silentUntil().end() && found->second > now;
}

void record(AXError error, std::int32_t pid, Date now) {
    MainThread::assertOnMainThread();
    if (error != AXError::cannotComplete) {
        silentUntil().erase(pid);
        return;
    }
    if (!isSilent(pid, now)) {
        diagnostic("ax: pid " + std::to_string(pid) +
                   " did not answer Accessibility, leaving it alone for " +
                   std::to_string(silence.count()) + " s");
    }
    silentUntil()[pid] = now + silence;
}

std::optional<AXValue> copy(std::string_view attribute, std::int32_t pid, Date now) {
    if (isSilent(pid, now)) {
        return std::nullopt;
    }
    AXReply reply = Accessibility::tree().copy(AXElement::application(pid), attribute);
    record(reply.error, pid, now);
    if (reply.error != AXError::success) {
        return std::nullopt;
    }
    return std::move(reply.value);
}

}  // namespace brimlatch::AXTarget
