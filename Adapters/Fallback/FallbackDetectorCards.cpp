// What the detector does with a scan's findings: detected cards created,
// refreshed and removed in the session store, and aider's chat history
// followed for aider's cards. Main actor only.
#include <unistd.h>

#include <cassert>
#include <filesystem>
#include <set>

#include "Actions/Jump/TerminalBinder.hpp"
#include "Adapters/Fallback/FallbackDetector.hpp"
#include "Core/Payload/SummaryLine.hpp"
#include "Core/Runtime/MainActor.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Core/Text/Graphemes.hpp"
#include "Core/Text/Unicode.hpp"
#include "Ingestion/Transcripts/AiderTranscriptParser.hpp"
#include "Ingestion/Transcripts/TranscriptTailer.hpp"
#include "Shared/Paths/HomeDirectory.hpp"
#include "Shared/Processes/ProcessArguments.hpp"
#include "Shared/Text/Diagnostics.hpp"
#include "Shared/Text/UTF8.hpp"

namespace brimlatch {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view detectedNamespace = "detected";
constexpr std::string_view historyFileName = ".aider.chat.history.md";
constexpr std::string_view historyOption = "--chat-history-file";
constexpr const char* historyVariable = "AIDER_CHAT_HISTORY_FILE";
/// How long the follower keeps trying to open a history that is not there.
constexpr TranscriptTailer::OpenRetry historyOpenRetry{std::chrono::seconds(2), 300};

// Gives the part before the first colon, so "detected:pts/3" yields "detected". An identifier
// without a colon comes back whole, because `find` then returns `npos`.
std::string namespaceOf(const std::string& id) {
    return id.substr(0, id.find(':'));
}

/// A detected card as first shown: working, with "<name> session" as its
/// activity.
Session detectedCard(std::string id, const std::string& name, std::string cwd, Date now) {
    Session card;
    card.id = std::move(id);
    card.agent = AgentKind::detected;
    card.cwd = std::move(cwd);
    // The text serves both the status and the last activity. The status has to be made first,
    // since the move into `lastActivity` empties the string.
    std::string activity = name + " session";
    card.status = SessionStatus::working(activity);
    card.lastActivity = std::move(activity);
    card.startedAt = now;
    card.updatedAt = now;
    card.detectedName = name;
    return card;
}

/// A value the user wrote for a file: "~" starts in the home folder, any
/// other relative value in `base`.
std::string resolvedAgainst(const fs::path& base, const std::string& value) {
    std::string expanded = value;
    // Only a bare "~" or a leading "~/" means the home folder. "~/h.md" becomes the home path plus
    // "/h.md", while a value such as "~ann/h.md" counts as relative and lands under `base`.
    if (value == "~" || value.starts_with("~/")) {
        expanded = homeDirectory().string() + value.substr(1);
    }
    if (expanded.starts_with("/")) {
        return expanded;
    }
    return (base / expanded).string();
}

}  // namespace

// Works in three passes: applications, terminal processes, then removal. The first two put the
// identifier of each finding into `seen`, and the last removes the detected cards whose identifier
// is not there. The arguments must therefore be a complete scan: two empty lists remove every card
// that passes the detected tests below.
void FallbackDetector::apply(const std::vector<DetectedProcess>& processes,
                             const std::vector<DetectedApp>& apps, const AppTitles& appTitles) {
    assert(MainActor::current().isMainThread());
    SessionStore& store = *store_;
    std::set<std::string> seen;

    for (const DetectedApp& app : apps) {
        // The "-app" ending keeps application cards apart from terminal cards in the same
        // namespace: the application "antigravity" gets "detected:antigravity-app", a process on
        // pts/3 gets "detected:pts/3".
        std::string id = "detected:" + app.id + "-app";
        seen.insert(id);
        auto titleEntry = appTitles.find(app.id);
        // Stays empty when the caller read no title for this application, which differs from a
        // title that was read and is empty. A new card takes either as it is.
        std::optional<std::string> title;
        if (titleEntry != appTitles.end()) {
            title = titleEntry->second;
        }
        if (!store.sessions().contains(id)) {
            Session card = detectedCard(id, app.displayName, workingFolder(app.pid), currentDate());
            card.terminal.ownerPID = app.pid;
            card.terminal.appName = app.name;
            card.terminal.bundleID = app.bundleID;
            card.aiTitle = title;
            store.upsert(std::move(card), false, SessionStore::Admission::immediate);
            diagnostic("fallback: detected " + app.displayName + " app (pid " +
                       std::to_string(app.pid) + ", title=" + title.value_or("-") + ")");
        } else {
            store.send(CardEvent::touched(), id, false, currentDate(), [&](Session& session) {
                session.detectedName = app.displayName;
                // An empty or missing title leaves the one read before.
                if (title && !title->empty()) {
                    session.aiTitle = title;
                }
            });
        }
    }

    for (const DetectedProcess& process : processes) {
        // The card belongs to the terminal and not to the pid, so an agent found later on the same
        // terminal reuses the card and the refresh below gives it the new brand.
        std::string id = "detected:" + process.tty;
        // Seen even when a hook session owns the terminal, so that a card
        // made before it did stays until its process ends.
        seen.insert(id);
        bool ownedByHooks = false;
        // Hook cards are keyed by their session identifier, so the terminal can't be looked up
        // directly and the sessions are searched for one that holds it.
        for (const auto& [otherID, session] : store.sessions()) {
            if (session.agent != AgentKind::detected && session.terminal.tty == process.tty) {
                ownedByHooks = true;
                break;
            }
        }
        // With an owner found, the process gets no new card, no refresh and no history follower
        // from this scan.
        if (ownedByHooks) {
            continue;
        }
        if (!store.sessions().contains(id)) {
            Session card =
                detectedCard(id, process.brand, workingFolder(process.pid), currentDate());
            card.terminal.tty = process.tty;
            card.terminal.ownerPID = process.pid;
            // When no application is found the card keeps its terminal and pid, and just lacks the
            // name and bundle of a host.
            if (auto host = TerminalBinder::resolveApp(process.pid, *applications_)) {
                card.terminal.appName = host->localizedName;
                card.terminal.bundleID = host->bundleIdentifier;
            }
            // A card someone else removed comes back while its follower still
            // runs; the follower would not be started again to say where the
            // history is.
            if (auto follower = transcriptTailers_.find(id); follower != transcriptTailers_.end()) {
                card.transcriptPath = follower->second->url();
            }
            store.upsert(std::move(card), false, SessionStore::Admission::immediate);
            diagnostic("fallback: detected " + process.brand + " on " + process.tty + " (pid " +
                       std::to_string(process.pid) + ")");
        } else {
            store.send(CardEvent::touched(), id, false, currentDate(),
                       [&](Session& session) { session.detectedName = process.brand; });
        }
        // Must follow the upsert: the call looks the card up in the store to learn its working
        // folder, and returns without a follower if there is none.
        startTranscriptTailIfNeeded(id, process);
    }

    // The identifiers are copied out first, because removing a card while walking the store's map
    // would invalidate the iterator in use.
    std::vector<std::string> gone;
    for (const auto& [id, session] : store.sessions()) {
        // Both tests are needed to leave other cards alone: the store also holds sessions of hook
        // engines, which this detector neither made nor may remove.
        if (session.agent == AgentKind::detected && namespaceOf(id) == detectedNamespace &&
            !seen.contains(id)) {
            gone.push_back(id);
        }
    }
    for (const std::string& id : gone) {
        // The follower goes with its card. Left in the map, it would make a later process on the
        // same terminal look as if its history were already being followed.
        if (auto follower = transcriptTailers_.find(id); follower != transcriptTailers_.end()) {
            follower->second->stop();
            transcriptTailers_.erase(follower);
        }
        store.remove(id);
    }
}

// Runs for each unowned process at each scan and does nothing while a follower is at work. The
// other early returns leave no follower behind, so the next scan simply tries again.
void FallbackDetector::startTranscriptTailIfNeeded(const std::string& sessionID,
                                                   const DetectedProcess& process) {
    if (auto follower = transcriptTailers_.find(sessionID); follower != transcriptTailers_.end()) {
        // A follower that has given up is dropped so that a fresh one can start. This comes before
        // the brand test, so it is also cleared away when the terminal now runs another agent.
        if (!follower->second->hasGivenUp()) {
            return;
        }
        follower->second->stop();
        transcriptTailers_.erase(follower);
    }
    if (process.brand != aiderBrand) {
        return;
    }
    auto card = store_->sessions().find(sessionID);
    // "unknown" is what `workingFolder` returns when the folder could not be read. It is no path,
    // so neither a relative history name nor the search for a repository could start from it.
    if (card == store_->sessions().end() || card->second.cwd == "unknown") {
        return;
    }
    const std::string cwd = card->second.cwd;
    // Arguments that can't be read count as none given, and the choice then falls to the
    // repository or the working folder.
    auto parsed = ProcessArguments::lookup(process.pid).value_or(ProcessArguments::Parsed{});
    std::string history =
        aiderHistory(cwd, parsed.arguments, parsed.environment, [](const std::string& path) {
            // The overload with an error code does not throw; a path that can't be examined counts
            // as missing.
            std::error_code error;
            return fs::exists(path, error);
        });
    std::error_code error;
    if (!fs::exists(history, error)) {
        return;  // looked for again at the next scan
    }
    diagnostic("fallback: tailing aider history " + sessionID + " -> " + history);
    // The path goes onto the card before the follower is made, so the card already names its
    // history when the first snapshot arrives.
    store_->send(CardEvent::touched(), sessionID, false, currentDate(),
                 [&](Session& session) { session.transcriptPath = history; });
    // The callback outlives this call, so it holds its own copy of the session identifier.
    transcriptTailers_[sessionID] = std::make_unique<TranscriptTailer>(
        history, &AiderTranscriptParser::parse, TranscriptFold::TurnClock{}, historyOpenRetry,
        self_.bind([sessionID](FallbackDetector& self, const TranscriptSnapshot& snapshot) {
            self.applyAiderSnapshot(snapshot, sessionID);
        }));
}

// Tries the command-line option, then the environment variable, then the nearest enclosing
// repository, then `cwd` itself. Touches the disk only through `exists`, so the choice depends on
// nothing but the arguments.
std::string FallbackDetector::aiderHistory(const std::string& cwd,
                                           const std::vector<std::string>& arguments,
                                           const std::map<std::string, std::string>& environment,
                                           const std::function<bool(const std::string&)>& exists) {
    const fs::path base(cwd);
    std::optional<std::string> chosen;
    const std::string withValue = std::string(historyOption) + "=";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // The loop runs to the end, so the last option wins: "--chat-history-file a
        // --chat-history-file=b" chooses b. An option that ends the list without a value is
        // ignored.
        if (arguments[i] == historyOption && i + 1 < arguments.size()) {
            chosen = arguments[i + 1];
        } else if (arguments[i].starts_with(withValue)) {
            chosen = arguments[i].substr(withValue.size());
        }
    }
    if (!chosen) {
        if (auto variable = environment.find(historyVariable); variable != environment.end()) {
            chosen = variable->second;
        }
    }
    // An empty value counts as no choice, yet an empty option still keeps the environment variable
    // from being consulted, as that is read only when no option was found.
    if (chosen && !chosen->empty()) {
        return resolvedAgainst(base, *chosen);
    }
    // aider keeps its history at the top of the repository it works in.
    fs::path folder = base.lexically_normal();
    if (folder.has_relative_path() && !folder.has_filename()) {
        folder = folder.parent_path();  // "/a/b/" names the folder "/a/b"
    }
    // Climbs one folder at a time. From "/w/app/src" with a repository at "/w/app" it tests
    // "/w/app/src/.git", then "/w/app/.git", and returns "/w/app/.aider.chat.history.md".
    // Existence is enough, so a `.git` that is a file also counts.
    for (;;) {
        if (exists((folder / ".git").string())) {
            return (folder / historyFileName).string();
        }
        fs::path parent = folder.parent_path();
        // The root is its own parent, and a relative path of one part has an empty parent. Without
        // both tests the loop would not end for such paths.
        if (parent == folder || parent.empty()) {
            break;
        }
        folder = parent;
    }
    return (base / historyFileName).string();
}

std::string FallbackDetector::workingFolder(int32_t pid) {
    char buffer[4096];
    std::string link = "/proc/" + std::to_string(pid) + "/cwd";
    ssize_t length = ::readlink(link.c_str(), buffer, sizeof buffer);
    // `readlink` cuts a long target silently and adds no terminating zero. A result that fills the
    // buffer may be cut, so it is treated like a failure, and the length is passed on explicitly
    // below.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) {
        return "unknown";
    }
    return repairingUTF8(std::string_view(buffer, static_cast<std::size_t>(length)));
}

// Tool activity is preferred to the assistant's text. A snapshot with neither leaves the card
// untouched, so the line shown before stays.
void FallbackDetector::applyAiderSnapshot(const TranscriptSnapshot& snapshot,
                                          const std::string& sessionID) {
    std::string line;
    if (snapshot.lastToolActivity) {
        // Line breaks go before the clipping, so the limit is applied to the single line that the
        // card will show.
        std::string flat = unicode::replacingAll(*snapshot.lastToolActivity, "\n", " ");
        line = graphemes::clipped(flat, activityLimit, activityLimit - 1, "…");
    } else if (snapshot.lastAssistantText) {
        line = SummaryLine::make(*snapshot.lastAssistantText,
                                 static_cast<std::ptrdiff_t>(activityLimit));
    } else {
        return;
    }
    store_->send(CardEvent::progressed(line), sessionID, false, currentDate(),
                 [&](Session& session) { session.lastActivity = line; });
}

}  // namespace brimlatch
