// Binding a session of a shared Codex app-server to the terminal client that
// shows it: hook events come from the server, so the terminal the user looks
// at has to be found among the server's clients.

#include <chrono>
#include <set>

#include "Actions/Jump/CodexServerClients.hpp"
#include "Adapters/Hook/HookAdapter.hpp"
#include "Core/Runtime/MainActor.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {

namespace {

// Picks the client of a shared server whose terminal a session should be bound to, and writes the
// binding to the card when it differs from the present one. A session start or a prompt forces a
// new search; other events search when the bound client is not known to be alive and the last
// check is at least this interval old. The search gathers the session's folder and creation time,
// the prompt time and the clients other sessions hold, and leaves the choice to
// CodexServerClients::match.
constexpr std::chrono::seconds recheckInterval{30};

std::string evidenceName(CodexServerClients::Evidence evidence) {
    return std::string(CodexServerClients::rawValue(evidence));
}

}  // namespace

void HookAdapter::bindServerClient(const HookEvent& event) {
    if (!event.sharedServerPID) {
        return;
    }
    const std::string id = key(event);
    const auto found = store_.sessions().find(id);
    if (found == store_.sessions().end()) {
        return;
    }
    const Session* session = &found->second;
    const std::int64_t server = *event.sharedServerPID;
    const TerminalBinding& terminal = session->terminal;
    const Instant now = MainActor::current().now();
    const bool forced = event.name == HookEvent::Name::sessionStart ||
                        event.name == HookEvent::Name::userPromptSubmit;
    if (!forced) {
        // Without a processIsAlive callback this is false, and the recheck interval alone holds
        // back ordinary events.
        const bool boundAndAlive = terminal.sharedServerPID == server && terminal.ownerPID &&
                                   processIsAlive && processIsAlive(*terminal.ownerPID);
        const HookSessionState* existing = existingState(id);
        const bool checkedRecently = existing && existing->serverClientCheckedAt &&
                                     now - *existing->serverClientCheckedAt < recheckInterval;
        if (boundAndAlive || checkedRecently) {
            return;
        }
    }
    // Stamped before the search and whatever it finds, so a search without result is not repeated
    // by each tool event: after one at second 0, an ordinary event at 29 is skipped and one at 30
    // searches again.
    state(id).serverClientCheckedAt = now;

    CodexServerClients::Thread thread;
    thread.id = event.sessionID;
    if (session->cwd != "unknown") {
        thread.folder = session->cwd;
    }
    thread.createdAt = CodexServerClients::creationTime(event.sessionID);

    // Owners bound to other sessions. This session's own client is left out, so it is not counted
    // against itself.
    std::set<std::int64_t> taken;
    for (const auto& [otherID, other] : store_.sessions()) {
        if (otherID != id && other.terminal.sharedServerPID && other.terminal.ownerPID) {
            taken.insert(*other.terminal.ownerPID);
        }
    }
    const std::vector<CodexServerClients::Client> clients =
        serverClients ? serverClients(server) : std::vector<CodexServerClients::Client>{};
    // An ownerPID counts as an earlier choice when the binding also names a shared server;
    // otherwise match is given none.
    const bool bound = terminal.sharedServerPID.has_value();
    std::optional<Date> promptAt;
    if (forced) {
        promptAt = event.receivedAt ? *event.receivedAt : currentDate();
    }
    const CodexServerClients::Match match = CodexServerClients::match(
        thread, clients, promptAt,
        [this](const std::string& tty) {
            return terminalLastInput ? terminalLastInput(tty) : std::nullopt;
        },
        bound ? terminal.ownerPID : std::nullopt, taken, !bound);

    // Built from nothing, so when no client is chosen the old tty, owner and app fall away and the
    // server's PID alone remains.
    TerminalBinding binding;
    binding.sharedServerPID = server;
    std::string description;
    if (const auto* chosen = std::get_if<CodexServerClients::Match::ClientMatch>(&match.value)) {
        const CodexServerClients::Client& client = chosen->client;
        binding.tty = client.tty;
        binding.ownerPID = client.pid;
        binding.env = client.environment;
        // The same client keeps the app already found for it; with another client the old name
        // would be wrong, so resolveTerminalApp starts without one.
        if (terminal.ownerPID == client.pid) {
            binding.appName = terminal.appName;
            binding.bundleID = terminal.bundleID;
        }
        resolveTerminalApp(binding, {}, *applications_);
        description = "is shown by " + std::to_string(client.pid) + " on " + client.tty + " (" +
                      evidenceName(chosen->evidence) + ")";
    } else if (const auto* open =
                   std::get_if<CodexServerClients::Match::Unidentified>(&match.value)) {
        description = "could be shown by " + std::to_string(open->candidates) + " client(s) of " +
                      std::to_string(server) + ", none known to; bound to none";
    } else {
        description = "is shown by no client of " + std::to_string(server);
    }
    // terminal still refers to the stored card. An equal binding ends here, which spares the store
    // an event and the log a line.
    if (binding == terminal) {
        return;
    }
    diagnostic("server-client: " + leadingChars(id, 14) + " " + description);
    store_.send(CardEvent::touched(), id, true, currentDate(),
                [&](Session& changed) { changed.terminal = binding; });
}

}  // namespace brimlatch
