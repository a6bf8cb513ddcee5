// The hook helper: started by an agent's hook entry once per hook event. It
// forwards the event with process and terminal facts to the application's
// hook socket and, for an event it must decide, prints the application's
// decision. It never writes to standard error and always exits 0, so a
// missing or busy application never breaks the agent.

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "Shared/Hooks/HookCleanup.hpp"
#include "Shared/Hooks/HookDecideRule.hpp"
#include "Shared/Paths/AppPaths.hpp"
#include "Shared/Text/JSONInput.hpp"
#include "spindrel/HookAncestry.hpp"
#include "spindrel/HookSocket.hpp"

namespace brimlatch {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

constexpr size_t maxPayloadBytes = 524288;
// Each path has one deadline for connecting and writing the envelope; on the
// decide path the application's first lease byte is due by then too, and
// each later byte within the receive time-out of the one before. The decide
// path waits on the user, but a stuck application must not hold the agent
// for its whole hook time-out just to take the envelope.
constexpr auto observedDeadline = 500ms;
constexpr auto decideDeadline = 10s;
constexpr auto receiveTimeout = 10s;

/// Standard input to its end; only the first maxPayloadBytes are kept, but
/// the rest is still drained so the agent's write completes.
std::string readInput() {
    std::string input;
    char chunk[65536];
    for (;;) {
        ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return input;
        }
        size_t room = maxPayloadBytes - input.size();
        input.append(chunk, std::min(room, static_cast<size_t>(got)));
    }
}

/// The value after the first argument equal to `name`, else `fallback`.
std::string flag(const std::vector<std::string>& arguments, std::string_view name,
                 std::string_view fallback) {
    for (size_t index = 0; index < arguments.size(); ++index) {
        if (arguments[index] == name) {
            return index + 1 < arguments.size() ? arguments[index + 1] : std::string(fallback);
        }
    }
    return std::string(fallback);
}

std::string decisionID() {
    auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return std::to_string(::getpid()) + "-" + std::to_string(milliseconds.count());
}

json optionalJSON(const auto& value) {
    return value ? json(*value) : json(nullptr);
}

/// The hook's JSON object, or {} for anything else. Input nested deeper than
/// the application accepts counts as unparsable: writing it again would
/// recurse once per level. A string cut inside an emoji keeps the rest.
json parsePayload(const std::string& input) {
    if (JSONInput::nestsTooDeeply(input)) {
        return json::object();
    }
    json parsed = json::parse(JSONInput::replacingLoneSurrogates(input), nullptr, false);
    return parsed.is_object() ? std::move(parsed) : json::object();
}

void runHook(int argc, char** argv) {
    json payload = parsePayload(readInput());
    std::string eventName;
    if (auto name = payload.find("hook_event_name"); name != payload.end() && name->is_string()) {
        eventName = name->get<std::string>();
    }
    if (HookDecideRule::retiredEvents().contains(eventName)) {
        return;
    }

    const std::vector<std::string> arguments(argv, argv + argc);
    const std::string engineName = flag(arguments, "--engine", "claude");
    const auto decideOn =
        HookDecideRule::decideEvents(flag(arguments, "--decide-on", "PermissionRequest"));

    if (HookCleanup::appIsDefinitelyGone()) {
        HookCleanup::stripAllConfigs();
        return;
    }

    const bool isDecide = HookDecideRule::isDecide(eventName, decideOn, engineName);
    const std::string id = decisionID();
    const pid_t ppid = ::getppid();
    const auto [ancestry, terminalEnv] = walkProcessTree(ppid, engineName);

    json meta = {
        {"tty", optionalJSON(ancestry.tty)},
        {"ttyOwnerPid", optionalJSON(ancestry.ttyOwnerPID)},
        {"ancestorPids", ancestry.ancestorPIDs},
        {"sharedServerPid", optionalJSON(ancestry.sharedServerPID)},
        {"pid", ::getpid()},
        {"ppid", ppid},
        {"receivedAt",
         std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
             .count()},
        {"engine", engineName},
        {"env", terminalEnv},
    };
    if (isDecide) {
        meta["mode"] = "decide";
        meta["decisionId"] = id;
    }
    json wrapper = {{"payload", std::move(payload)}, {"meta", std::move(meta)}};
    std::string envelope;
    try {
        // Values from the environment may hold invalid UTF-8; carry them
        // repaired rather than lose the event.
        envelope = wrapper.dump(-1, ' ', false, json::error_handler_t::replace);
    } catch (const json::exception&) {
        return;
    }

    const auto deadline = HookSocket::Clock::now() + (isDecide ? decideDeadline : observedDeadline);
    const auto connection =
        HookSocket::connectToSocket(AppPaths::appSupport() / "notch.sock", deadline);
    if (!connection.socket) {
        return;
    }
    const int socket = *connection.socket;
    if (!HookSocket::sendAll(socket, envelope, deadline) || !isDecide) {
        return;
    }
    ::shutdown(socket, SHUT_WR);
    const std::string decision =
        HookDecideRule::decision(HookSocket::readUntilClosed(socket, deadline, receiveTimeout));
    if (!decision.empty()) {
        HookSocket::writeAll(STDOUT_FILENO, decision);
    }
}

}  // namespace
}  // namespace brimlatch

int main(int argc, char** argv) {
    // A closed pipe or socket must end a write with an error, never the process.
    ::signal(SIGPIPE, SIG_IGN);
    try {
        brimlatch::runHook(argc, argv);
    } catch (...) {
        // Whatever went wrong, the agent proceeds as it would without the hook.
    }
    return 0;
}
