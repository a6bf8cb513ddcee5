// Keeping the admitted sessions in "sessions.json": the debounced save, the
// forced save at termination, switching saving off, and restoring at launch.
#include <signal.h>
#include <stdio.h>

#include <array>
#include <cerrno>
#include <climits>
#include <nlohmann/json.hpp>

#include "Core/Agents/AgentEngine.hpp"
#include "Core/Runtime/MainActor.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Core/Text/Graphemes.hpp"
#include "Shared/Files/AtomicWrite.hpp"
#include "Shared/Text/Diagnostics.hpp"
#include "Shared/Text/UTF8.hpp"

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

// The longest text any view shows of a session (a plan, clipped where it is
// read): a saved text beyond it is cut on restore, so one huge value (a
// 50 MB prompt) is neither kept in memory nor written back again.
constexpr std::size_t savedTextLimit = 20000;

void clipTexts(json& element) {
    std::vector<json*> pending{&element};
    while (!pending.empty()) {
        json* value = pending.back();
        pending.pop_back();
        if (value->is_string()) {
            auto& text = value->get_ref<std::string&>();
            if (text.size() > savedTextLimit)
                text = std::string(graphemes::prefix(text, savedTextLimit));
        } else if (value->is_structured()) {
            for (auto& child : *value)
                pending.push_back(&child);
        }
    }
}

bool isWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

/// The text of each element of the array the data opens, found by its
/// brackets and strings without parsing, so that an element that does not
/// parse costs only itself. Nothing when the data does not open an array.
std::optional<std::vector<std::string_view>> arrayElements(std::string_view data) {
    size_t i = 0;
    while (i < data.size() && isWhite(data[i]))
        ++i;
    if (i == data.size() || data[i] != '[')
        return std::nullopt;
    std::vector<std::string_view> elements;
    size_t start = ++i;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    auto finish = [&](size_t end) {
        auto element = data.substr(start, end - start);
        while (!element.empty() && isWhite(element.front()))
            element.remove_prefix(1);
        if (!element.empty())
            elements.push_back(element);
        start = end + 1;
    };
    for (; i < data.size(); ++i) {
        const char c = data[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && depth > 0) {
            --depth;
        } else if (c == ',' && depth == 0) {
            finish(i);
        } else if (c == ']') {
            finish(i);
            return elements;
        }
    }
    finish(data.size());  // cut short: what is there may still read
    return elements;
}

/// The text of each element of a file that parsed whole, exactly as it is
/// written there; nothing when the count differs from the parsed one.
std::vector<std::string> elementTexts(std::string_view data, std::size_t count) {
    std::vector<std::string> texts;
    auto pieces = arrayElements(data);
    if (!pieces || pieces->size() != count)
        return texts;
    for (auto piece : *pieces) {
        while (!piece.empty() && isWhite(piece.back()))
            piece.remove_suffix(1);
        texts.emplace_back(piece);
    }
    return texts;
}

}  // namespace

SessionStore::SavedSessions SessionStore::readSavedSessions(std::string_view data) {
    SavedSessions saved;
    json whole = json::parse(data, nullptr, false);
    std::vector<json> elements;
    // Each element's own text, read only once an element turns out unreadable.
    std::vector<std::string> texts;
    std::size_t unparsed = 0;
    if (!whole.is_discarded()) {
        if (!whole.is_array()) {
            saved.isDamaged = true;
            return saved;
        }
        elements = std::move(whole.get_ref<json::array_t&>());
    } else {
        // One bad byte (a cut write, a disk error, an editor) must not cost
        // every session: each element is read on its own, bytes that are not
        // UTF-8 read as U+FFFD.
        saved.isDamaged = true;
        auto pieces = arrayElements(data);
        if (!pieces)
            return saved;
        for (auto piece : *pieces) {
            std::string repaired = repairingUTF8(piece);
            json element = json::parse(repaired, nullptr, false);
            if (element.is_discarded()) {
                ++unparsed;
            } else {
                elements.push_back(std::move(element));
                texts.push_back(std::move(repaired));
            }
        }
    }
    std::vector<Session> sessions;
    sessions.reserve(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
        auto& element = elements[i];
        std::optional<std::string> id;
        if (element.is_object()) {
            if (auto found = element.find("id"); found != element.end() && found->is_string())
                id = found->get<std::string>();
        }
        clipTexts(element);
        try {
            sessions.push_back(element.get<Session>());
        } catch (const std::exception&) {
            // One element this build cannot read never costs the others, and
            // is not lost either: most often a newer build wrote a case this
            // one does not know, and that build can still read it.
            if (texts.empty())
                texts = elementTexts(data, elements.size());
            saved.unreadable.push_back(
                {std::move(id), i < texts.size() ? texts[i] : elements[i].dump()});
        }
    }
    const std::size_t skipped = elements.size() - sessions.size() + unparsed;
    if (skipped > 0) {
        diagnostic("restore: skipped " + std::to_string(skipped) +
                   " saved session(s) this build cannot read");
    }
    saved.sessions = std::move(sessions);
    return saved;
}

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
    if (keepsAsideBeforeSave_ && !keepUnreadableFileAside())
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
        if (!unreadable_.empty()) {
            data.pop_back();
            for (const auto& element : unreadable_) {
                if (data.size() > 1)
                    data += ',';
                data += element.text;
            }
            data += ']';
        }
    } catch (const std::exception& failure) {
        reportSaveFailure(std::string("could not encode the sessions: ") + failure.what());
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
        reportedSaveFailure_.reset();
    } catch (const std::system_error& failure) {
        // The reason alone, not the temporary file's name, which differs
        // from one attempt to the next.
        if (!replaceLinkAfterFailure(data, failure.code().message())) {
            reportSaveFailure("could not write " + persistenceURL_.string() + ": " +
                              failure.code().message());
        }
    } catch (const std::exception& failure) {
        reportSaveFailure("could not write " + persistenceURL_.string() + ": " + failure.what());
    }
}

bool SessionStore::replaceLinkAfterFailure(std::string_view data, const std::string& reason) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(persistenceURL_, error)))
        return false;
    fs::path target = fs::weakly_canonical(persistenceURL_, error);
    if (error) {
        target = fs::read_symlink(persistenceURL_, error);
        if (!target.is_absolute())
            target = (persistenceURL_.parent_path() / target).lexically_normal();
    }
    const std::string named = persistenceURL_.string() + " (a link to " + target.string() + ")";
    // Where the link leads cannot be written (a read-only dotfile folder, a
    // disk that is not there): the sessions are worth more than the link, so
    // the link gives way to a regular file of our own, replaced at once so a
    // crash leaves either the link or the whole file.
    auto staged = persistenceURL_;
    staged += ".new";
    try {
        fs::remove(staged, error);
        writeFileAtomicallyWithMode(staged, data, 0600);
        if (::rename(staged.c_str(), persistenceURL_.c_str()) != 0) {
            const std::error_code renamed(errno, std::generic_category());
            fs::remove(staged, error);
            throw std::system_error(renamed);
        }
        syncFolder(persistenceURL_.parent_path());
    } catch (const std::system_error& failure) {
        reportSaveFailure("could not write " + named + ": " + reason +
                          ", nor put a file in place of the link: " + failure.code().message());
        return true;
    }
    ownsPersistedFile_ = true;
    reportedSaveFailure_.reset();
    systemLog("store: could not write " + named + ": " + reason +
              "; the sessions are saved in a regular file in its place");
    return true;
}

bool SessionStore::keepUnreadableFileAside() {
    std::error_code error;
    auto aside = persistenceURL_;
    aside += ".unreadable";
    if (std::filesystem::symlink_status(persistenceURL_, error).type() !=
        std::filesystem::file_type::not_found) {
        std::filesystem::rename(persistenceURL_, aside, error);
        if (error) {
            reportSaveFailure("could not keep the unreadable " + persistenceURL_.string() +
                              " aside (" + error.message() + "), so it was not replaced");
            return false;
        }
        systemLog("store: " + persistenceURL_.string() + " could not be read; it is kept as " +
                  aside.string());
    }
    keepsAsideBeforeSave_ = false;
    return true;
}

void SessionStore::forgetUnreadableSupersededBy(const std::set<std::string>& ids) {
    // A session this build holds under the same identifier is newer than
    // the element it could not read: writing both would leave two.
    std::erase_if(unreadable_, [&](const UnreadableElement& element) {
        return element.id && ids.contains(*element.id);
    });
}

void SessionStore::reportSaveFailure(const std::string& cause) {
    // A full disk or a folder made read-only fails every save until it is
    // mended: one line says so, not one per second of activity.
    diagnostic("store: " + cause);
    if (reportedSaveFailure_ == cause)
        return;
    reportedSaveFailure_ = cause;
    systemLog("store: sessions not saved: " + cause);
}

void SessionStore::saveImmediately() {
    MainThread::assertOnMainThread();
    saveTask_.cancel();
    saveNow();
}

void SessionStore::stopPersisting() {
    isPersistenceDisabled_ = true;
    saveTask_.cancel();
}

std::optional<std::vector<Session>> SessionStore::decodeSessions(std::string_view data) {
    return readSavedSessions(data).sessions;
}

void SessionStore::restoreSessions() {
    MainThread::assertOnMainThread();
    ownsPersistedFile_ = true;
    std::error_code error;
    auto data = readFile(persistenceURL_, error);
    if (!data) {
        keepsAsideBeforeSave_ = error != std::errc::no_such_file_or_directory;
        return;
    }
    auto saved = readSavedSessions(*data);
    keepsAsideBeforeSave_ = saved.isDamaged;
    unreadable_ = std::move(saved.unreadable);
    if (!unreadable_.empty()) {
        systemLog("store: " + std::to_string(unreadable_.size()) + " saved session(s) in " +
                  persistenceURL_.string() +
                  " cannot be read by this build; they are kept in the file as they are");
    }
    auto& decoded = saved.sessions;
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
    forgetUnreadableSupersededBy(restored.ids);
    if (!restored.ids.empty())
        tellSessionsChanged(std::move(restored));
}

}  // namespace brimlatch
