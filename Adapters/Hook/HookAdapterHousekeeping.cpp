// The adapter's clean-up tick: once a minute it sweeps stale and dead
// sessions out of the whole store, and every tenth tick it puts back the
// engine's hook entries when something took them out of the agent's
// configuration. Every adapter sweeps the same store; removals are
// idempotent, so sweeping more often than once a minute changes nothing.

#include <filesystem>
#include <optional>
#include <string>

#include "Adapters/Hook/HookAdapter.hpp"
#include "Core/Runtime/BackgroundWork.hpp"
#include "Core/Runtime/MainActor.hpp"
#include "Core/Store/FinishedSessionRetention.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Ingestion/Install/HookConsent.hpp"
#include "Ingestion/Install/HookInstaller.hpp"
#include "Ingestion/Install/HookProvisioner.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {
namespace {

/// What a heal in the background found and did.
struct HealOutcome {
    bool healed = false;
    std::optional<std::string> failure;
};

std::string namespaceOf(const std::string& id) {
    return id.substr(0, id.find(':'));
}

/// The last path component of the folder, for diagnostics.
std::string folderName(const std::string& cwd) {
    if (cwd == "unknown") {
        return "No folder";
    }
    return std::filesystem::path(cwd).filename().string();
}

/// How long a finished session stays; nothing when it stays for good. An
/// absent or unknown setting keeps it six hours.
std::optional<double> finishedLimit(const UserDefaults& defaults) {
    auto stored = defaults.optionalString(finishedSessionRetentionKey);
    auto retention = stored ? finishedSessionRetention(*stored) : std::nullopt;
    auto limit = duration(retention.value_or(FinishedSessionRetention::sixHours));
    if (!limit) {
        return std::nullopt;
    }
    return static_cast<double>(limit->count());
}

bool keepsRunningOnServer(const SessionStatus& status) {
    using Case = SessionStatus::Case;
    return status.is(Case::working) || status.is(Case::needsPermission) ||
           status.is(Case::waitingForInput) || status.is(Case::waitingInHost);
}

}  // namespace

void HookAdapter::scheduleCleanupTick() {
    cleanupTimer_ = MainActor::current().after(cleanupInterval, self_.bind([](HookAdapter& self) {
        self.scheduleCleanupTick();
        self.sweepStaleSessions(currentDate());
        self.healHooksIfNeeded();
    }));
}

void HookAdapter::sweepStaleSessions(Date now) {
    std::vector<std::string> keys;
    for (const auto& [id, held] : states_) {
        keys.push_back(id);
    }
    for (const std::string& id : keys) {
        if (!store_.sessions().contains(id)) {
            diagnostic("cleanup: forgetting " + leadingChars(id, 14) + ", its session is gone");
            forget(id);
        }
    }

    const std::optional<double> limit = finishedLimit(defaults_);
    std::vector<Session> sessions;
    for (const auto& [id, session] : store_.sessions()) {
        sessions.push_back(session);
    }
    for (const Session& session : sessions) {
        const double age = now.secondsSince(session.updatedAt);
        const bool done = session.status.is(SessionStatus::Case::done);
        if (namespaceOf(session.id) == "remote") {
            // Sessions on other machines have no process here to probe and
            // are ended by their own link; only the retention applies.
            if (done && limit && age > *limit) {
                diagnostic("cleanup: removing " + folderName(session.cwd) + " on " +
                           session.hostName() + ", finished " +
                           std::to_string(static_cast<long long>(age)) + "s ago");
                store_.remove(session.id);
            }
            continue;
        }
        bool stale = false;
        if (!session.isAdmitted()) {
            stale = age > static_cast<double>(neverAdmittedAge.count());
        } else if (done && limit) {
            stale = age > *limit;
        } else if (done) {
            if (!session.terminal.ownerPID) {
                continue;  // kept for good: nothing tells when it went away
            }
        } else {
            stale = age > static_cast<double>(staleSessionAge.count());
        }

        const auto owner = session.terminal.ownerPID;
        const bool dead = owner && !processIsAlive(*owner);
        if (stale ||
            (dead && !(session.terminal.sharedServerPID && keepsRunningOnServer(session.status)))) {
            diagnostic("cleanup: removing " + folderName(session.cwd) + " stale=" +
                       (stale ? "true" : "false") + " dead=" + (dead ? "true" : "false") +
                       " admitted=" + (session.isAdmitted() ? "true" : "false"));
            removeSwept(session.id);
        } else if (dead) {
            // The terminal closed, but its thread runs on in a shared server:
            // keep the card, bound to the server alone, and judge it by age.
            const auto server = session.terminal.sharedServerPID;
            diagnostic("cleanup: " + folderName(session.cwd) +
                       "'s terminal closed; its thread runs on in " + std::to_string(*server));
            store_.send(CardEvent::touched(), session.id, true, now, [server](Session& kept) {
                kept.terminal = TerminalBinding{};
                kept.terminal.sharedServerPID = server;
            });
        }
    }
}

void HookAdapter::removeSwept(const std::string& sessionID) {
    releaseAllDecisions(sessionID, "the session was swept");
    forget(sessionID);
    store_.remove(sessionID);
}

void HookAdapter::healHooksIfNeeded() {
    ++cleanupTicks_;
    if (cleanupTicks_ % healPeriod != 0 || healing_) {
        return;
    }
    const bool consented = defaults_.boolean(HookConsent::consentKey);
    if (HookProvisioner::action(consented) != HookProvisioner::Action::install) {
        return;
    }
    // The agent's file can sit on a slow disk and the helper may hold the
    // hook lock; working out the target may scan the agent's executable (a
    // new Claude Code version): all of it stays off the main actor.
    healing_ = true;
    BackgroundWork::current().runThenPost(
        [profile = profile_]() -> HealOutcome {
            const HookInstallTarget target = profile->installTarget();
            if (HookInstaller::hooksInstalled(target)) {
                return {};
            }
            // The installer refuses a file it cannot read or that is not a
            // JSON object, so a file we do not understand is never replaced.
            try {
                return {HookInstaller::installHooks(target), std::nullopt};
            } catch (const std::exception& error) {
                return {false, HookProvisioner::message(error)};
            }
        },
        self_.bind([](HookAdapter& self, HealOutcome outcome) {
            self.healing_ = false;
            if (outcome.failure) {
                diagnostic("hooks: heal failed: " + *outcome.failure);
                return;
            }
            if (!outcome.healed) {
                return;
            }
            diagnostic("hooks: re-healed missing " + self.engine_.displayName + " hook entries");
            if (self.refreshIntegrationHealth) {
                self.refreshIntegrationHealth();
            }
        }));
}

}  // namespace brimlatch
