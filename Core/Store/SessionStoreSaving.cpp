// Keeping the admitted sessions in "sessions.json": the debounced save, the
// forced save at termination, switching saving off, and restoring at launch.
#include <signal.h>

#include <array>
#include <cerrno>
#include <climits>
#include <nlohmann/json.hpp>

#include "Core/Agents/AgentEngine.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Shared/Files/AtomicWrite.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {

namespace {

using nlohmann::json;

// Sessions that other sources rebuild by themselves, and the first-launch
// show's, are never written.
constexpr std::array<std::string_view, 7> unsavedPrefixes = {
    "debug-", "detected:", "opencode:", "herdr:", "remote:", "registry:", "intro-"};

bool isSaved(const Session& session) {
    if (!session.isAdmitted())
        return false;
    for (auto prefix : unsavedPrefixes) {
        if (session.id.starts_with(prefix))
            return false;
    }
    return true;
}

// Whether the process that owned a saved session's terminal may still run.
// A pid of 0 or below names a process group, not a process, and the signal
// test would succeed for it; a pid outside the signed 32-bit range names no
// process at all.
bool ownerMayBeAlive(std::int64_t pid) {
    if (pid <= 0 || pid > INT32_MAX)
        return false;
    if (::kill(static_cast<pid_t>(pid), 0) == 0)
        return true;
    return errno != ESRCH;
}

bool provesItselfAtRestore(const Session& session) {
    const auto& terminal = session.terminal;
    if (terminal.tty && !terminal.tty->empty() && !terminal.sharedServerPID &&
        session.awaitsFirstActivity != true) {
        return true;
    }
    if (session.aiTitle && !session.aiTitle->empty())
        return true;
    if (session.status.isAsking())
        return true;
    return session.transcriptPath && !session.transcriptPath->empty();
}

}  // namespace

void SessionStore::scheduleSave() {
    // Replacing the handle cancels the pending save; the store owns the
    // handle, so a store that goes away takes its save with it.
    saveTask_ = MainActor::current().after(std::chrono::seconds(1), [this] { saveNow(); });
}

void SessionStore::saveNow() {
    if (isPersistenceDisabled_)
        return;
    std::error_code error;
    if (!ownsPersistedFile_ && std::filesystem::exists(persistenceURL_, error))
        return;

    std::string data;
    try {
        json array = json::array();
        for (const auto& [id, session] : sessions_) {
            if (isSaved(session))
                array.push_back(session.preparedForDisk());
        }
        // Text from outside is repaired where it enters, but one byte that
        // slipped through must not stop every later save: it is written as
        // U+FFFD instead of failing the whole file.
        data = array.dump(-1, ' ', false, json::error_handler_t::replace);
    } catch (const std::exception& failure) {
        diagnostic(std::string("store: could not encode the sessions: ") + failure.what());
        return;
    }
    // Saved prompts, plans and folders are the user's alone: the folder is
    // created 0700 and the file written 0600.
    createPrivateFolders(persistenceURL_.parent_path(), error);
    try {
        // Written through a temporary file, so a crash or a full disk leaves
        // the previous file whole.
        writeFileAtomicallyWithMode(persistenceURL_, data, 0600);
        ownsPersistedFile_ = true;
    } catch (const std::exception& failure) {
        diagnostic(std::string("store: could not write the sessions: ") + failure.what());
    }
}

void SessionStore::saveImmediately() {
    MainActor::assertOnMainThread();
    saveTask_.cancel();
    saveNow();
}

void SessionStore::stopPersisting() {
    isPersistenceDisabled_ = true;
    saveTask_.cancel();
}

std::optional<std::vector<Session>> SessionStore::decodeSessions(std::string_view data) {
    json parsed = json::parse(data, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array())
        return std::nullopt;
    std::vector<Session> sessions;
    sessions.reserve(parsed.size());
    for (const auto& element : parsed) {
        try {
            sessions.push_back(element.get<Session>());
        } catch (const std::exception&) {
            // One element this build cannot read never costs the others.
        }
    }
    if (sessions.size() < parsed.size()) {
        diagnostic("restore: skipped " + std::to_string(parsed.size() - sessions.size()) +
                   " saved session(s) this build cannot read");
    }
    return sessions;
}

void SessionStore::restoreSessions() {
    MainActor::assertOnMainThread();
    ownsPersistedFile_ = true;
    auto data = readFile(persistenceURL_);
    if (!data)
        return;
    auto decoded = decodeSessions(*data);
    if (!decoded)
        return;

    const Date now = currentDate();
    SessionsChange restored;
    for (auto& session : *decoded) {
        if (session.status.is(SessionStatus::Case::ended))
            continue;
        if (!session.terminal.ownerPID || !ownerMayBeAlive(*session.terminal.ownerPID))
            continue;
        if (session.id.find(':') == std::string::npos) {
            session.id = AgentRegistry::engine(session.agent).idNamespace + ":" + session.id;
        }

        CardState card = session.card ? *session.card : CardState(session);
        if (auto ask = CardState::defaultAsk(card.asks))
            card.base = ask->status;
        card.asks.clear();
        card.requestID.reset();
        card.hostPrompt.reset();
        card.failure.reset();
        card.announcedFailure.reset();
        card.readFailure.reset();
        card.scheduledTurn = false;
        session.adopt(card, now, Session::CardTiming::restore());

        if (!session.isAdmitted()) {
            if (!provesItselfAtRestore(session))
                continue;
            session.admittedAt = session.startedAt;
        }
        restored.ids.insert(session.id);
        sessions_[session.id] = std::move(session);
    }
    if (!restored.ids.empty())
        tellSessionsChanged(std::move(restored));
}

}  // namespace brimlatch
