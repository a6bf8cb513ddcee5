// Which hook events reach a card, creating and refreshing the card from an
// event, and binding the card to the terminal application that shows it.

#include "Adapters/Hook/HookAdapter.hpp"

#include "Actions/Jump/TerminalBinder.hpp"
#include "Core/Runtime/CurrentDate.hpp"
#include "Core/Session/SessionID.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Ingestion/Processes/NestedAgentRun.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {
namespace {

using Name = HookEvent::Name;

// An event without a mode leaves the card's last known mode in place. autoModeSeen is set here and
// not cleared on a later change, so a session that goes from "auto" to another mode still carries
// the mark.
void notePermissionMode(Session& session, const HookEvent& event) {
    if (!event.permissionMode) {
        return;
    }
    session.permissionMode = event.permissionMode;
    if (*event.permissionMode == "auto") {
        session.autoModeSeen = true;
    }
}

// ensureSession uses this to keep a tool event's working directory off an existing card.
bool isToolEvent(Name name) {
    return name == Name::preToolUse || name == Name::postToolUse ||
           name == Name::postToolUseFailure || name == Name::permissionRequest;
}

}  // namespace

// Only a card whose status is ended filters events; an unknown session or a running one is
// admitted at once. For an ended card, sessionStart reopens it through the store and is admitted,
// while any other event is reported and refused, so a straggler does not touch a finished card.
bool HookAdapter::admitsToEndedSession(const HookEvent& event) {
    std::string id = key(event);
    const auto& sessions = store_.sessions();
    auto found = sessions.find(id);
    if (found == sessions.end() || !found->second.status.is(SessionStatus::Case::ended)) {
        return true;
    }
    if (event.name != Name::sessionStart) {
        diagnostic("session: " + leadingChars(id, 14) + " ended; dropping a late " +
                   std::string(rawValue(event.name)));
        return false;
    }
    diagnostic("session: " + leadingChars(id, 14) + " started again after it ended; a new run");
    store_.send(CardEvent::restarted(), id, false, currentDate());
    return true;
}

// The verdict is worked out once per session ID and remembered, including the verdict "not
// nested", which is stored as an empty optional. Later events then skip the walk over ancestor
// processes.
std::optional<std::string> HookAdapter::nestedRunOwner(const HookEvent& event) {
    if (!profile_->hidesRunsInsideOtherAgents()) {
        return std::nullopt;
    }
    // Test for the entry, not for its value: a stored empty owner is a valid answer and must not
    // trigger a new lookup.
    if (auto known = nestedRuns_.find(event.sessionID); known != nestedRuns_.end()) {
        return known->second;
    }
    std::optional<std::string> owner;
    // A session that already has a card counts as not nested, whatever its ancestors are. The
    // store is asked by key(event), while nestedRuns_ is indexed by the bare session ID.
    if (!store_.sessions().contains(key(event))) {
        owner = NestedAgentRun::outerAgent(event.ancestorPIDs, engine_.idNamespace, agentOfProcess);
    }
    // The check comes before the insert and uses "greater than", so the map can reach
    // nestedRunMemory + 1 entries. With a limit of 2, the third insert makes 3 and the fourth
    // clears the map and leaves 1. A forgotten verdict is simply worked out again from the
    // session's next event.
    if (nestedRuns_.size() > nestedRunMemory) {
        nestedRuns_.clear();
    }
    nestedRuns_[event.sessionID] = owner;
    if (owner) {
        diagnostic("nested: " + engine_.idNamespace + " session " +
                   leadingChars(event.sessionID, 8) + " runs inside " + *owner + "; it is " +
                   *owner + "'s tool call, not shown");
    }
    return owner;
}

// False means there is no objection, which also covers a missing or empty path and profiles whose
// transcripts are not named after the session. A caller that needs a path must still check that
// there is one.
bool HookAdapter::namesAnotherSession(const std::optional<std::string>& path,
                                      const HookEvent& event) const {
    if (!profile_->transcriptIsNamedAfterSession() || !path || path->empty() ||
        !SessionID::transcriptNamesAnotherSession(*path, event.sessionID)) {
        return false;
    }
    diagnostic("transcript: " + leadingChars(event.sessionID, 8) +
               " names another session's file, ignoring it");
    return true;
}

// An unknown session gets a complete new card; a known one is changed in place, and only by what
// the event carries, so absent fields do not erase earlier values.
void HookAdapter::ensureSession(const HookEvent& event) {
    std::string id = key(event);
    Date now = currentDate();
    bool starts = event.name == Name::sessionStart;
    if (!store_.sessions().contains(id)) {
        Session session;
        session.id = id;
        session.agent = engine_.kind;
        // The placeholder lasts until a non-tool event without an agentID brings a non-empty
        // directory.
        session.cwd = event.cwd.value_or("unknown");
        session.status = SessionStatus::idle();
        session.startedAt = now;
        session.updatedAt = now;
        session.terminal.tty = event.tty;
        session.terminal.ownerPID = event.ttyOwnerPID;
        session.terminal.env = event.terminalEnv;
        // Must follow the terminal fields above, because ownerPID decides which way the
        // application is looked up.
        resolveTerminalApp(session.terminal, event.ancestorPIDs, *applications_);
        if (!namesAnotherSession(event.transcriptPath, event)) {
            session.transcriptPath = event.transcriptPath;
        }
        if (engine_.kind == AgentKind::hookAgent) {
            session.detectedName = engine_.displayName;
        }
        // A card waits for first activity only if sessionStart created it. When another event
        // comes first, activity has already happened.
        bool waits = profile_->waitsForFirstActivity() && starts;
        if (waits) {
            session.awaitsFirstActivity = true;
        }
        store_.upsert(std::move(session), false, SessionStore::Admission::whenProven);
        // The local session has been moved from by now, so the permission mode is applied to the
        // stored card.
        store_.send(CardEvent::touched(), id, false, now,
                    [&](Session& made) { notePermissionMode(made, event); });
        if (waits) {
            scheduleFirstActivityGrace(id);
        }
        return;
    }

    bool useTranscript = event.transcriptPath && !namesAnotherSession(event.transcriptPath, event);
    auto applications = applications_;
    // The change captures locals by reference, so it relies on send running it before this method
    // returns.
    store_.send(CardEvent::touched(), id, false, now, [&](Session& session) {
        // Anything but a start or an end counts as first activity. An end leaves the mark, so a
        // session closed unused can still be recognised as such.
        if (!starts && event.name != Name::sessionEnd) {
            session.awaitsFirstActivity.reset();
        }
        // Tool events and events with an agentID may report a directory of their own. With the
        // card at /repo, a preToolUse from /repo/build leaves /repo in place.
        if (event.cwd && !event.cwd->empty() && !isToolEvent(event.name) && !event.agentID) {
            session.cwd = *event.cwd;
        }
        notePermissionMode(session, event);
        if (event.tty) {
            session.terminal.tty = event.tty;
        }
        if (event.ttyOwnerPID) {
            session.terminal.ownerPID = event.ttyOwnerPID;
        }
        if (useTranscript) {
            session.transcriptPath = event.transcriptPath;
        }
        if (!event.terminalEnv.empty()) {
            session.terminal.env = event.terminalEnv;
        }
        resolveTerminalApp(session.terminal, event.ancestorPIDs, *applications);
    });
}

// A pid is given only for a card with a non-empty tty. resolveTerminalApp may store the host
// application's pid in ownerPID, so that field alone does not show that the pid belongs to an
// agent in a terminal.
std::optional<std::int64_t> HookAdapter::agentPID(const std::string& sessionID) const {
    const auto& sessions = store_.sessions();
    auto found = sessions.find(sessionID);
    if (found == sessions.end()) {
        return std::nullopt;
    }
    const TerminalBinding& terminal = found->second.terminal;
    if (!terminal.tty || terminal.tty->empty()) {
        return std::nullopt;
    }
    return terminal.ownerPID;
}

void HookAdapter::resolveTerminalApp(TerminalBinding& binding,
                                     const std::vector<std::int64_t>& ancestorPIDs,
                                     RunningApplications& applications) {
    // Runs before the appName check, so that if it clears the name, the application is looked up
    // again in this same call.
    TerminalBinder::dropBackgroundBinding(binding, applications);
    if (binding.appName) {
        return;
    }
    // Without an owner, the host is searched among the ancestors and supplies pid, name and bundle
    // together. If none is found the binding stays unnamed, and the next event for the card tries
    // again.
    if (!binding.ownerPID) {
        if (auto host = TerminalBinder::resolveHostApp(ancestorPIDs, applications)) {
            binding.ownerPID = host->pid;
            binding.appName = host->name;
            binding.bundleID = host->bundleID;
        }
        return;
    }
    // A known ownerPID is kept as it is; only the name and bundle are filled in from it.
    if (auto application = TerminalBinder::resolveApp(*binding.ownerPID, applications)) {
        binding.appName = application->localizedName;
        binding.bundleID = application->bundleIdentifier;
    }
}

// The first running application with this bundle identifier wins. With no identifier or no match
// the binding comes back empty, and tty is left unset in every case.
TerminalBinding HookAdapter::hostBinding(const std::optional<std::string>& bundleID,
                                         RunningApplications& applications) {
    TerminalBinding binding;
    if (!bundleID) {
        return binding;
    }
    for (const RunningApplication& application : applications.list()) {
        if (application.bundleIdentifier == bundleID) {
            binding.ownerPID = application.pid;
            binding.appName = application.localizedName;
            binding.bundleID = bundleID;
            break;
        }
    }
    return binding;
}

}  // namespace brimlatch
