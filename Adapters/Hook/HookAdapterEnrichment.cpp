// What a hook event does not say about its session, looked up in the
// background: proof that the session is real (its transcript on disk, or the
// engine's index), the agent's title, the git branch of its folder and the
// desktop application's own session identifier. At most one look-up of each
// kind runs per session; an answer is applied only while the session's state
// is still the one that asked, so a forgotten session's late answer is lost.

#include <filesystem>

#include "Adapters/Hook/HookAdapter.hpp"
#include "Core/Runtime/BackgroundWork.hpp"
#include "Core/Runtime/CurrentDate.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {
namespace {

constexpr const char* claudeDesktopBundleID = "com.anthropic.claudefordesktop";

std::string localPart(const std::string& id) {
    const auto colon = id.find(':');
    return colon == std::string::npos ? id : id.substr(colon + 1);
}

}  // namespace

void HookAdapter::resolveProvenanceIfNeeded(const std::string& sessionID) {
    const Session* session = storedSession(sessionID);
    if (!session || session->isAdmitted() || session->awaitsFirstActivity == true) {
        return;
    }
    if (session->transcriptPath && !session->transcriptPath->empty()) {
        std::error_code error;
        if (std::filesystem::exists(*session->transcriptPath, error)) {
            diagnostic("admit: " + leadingChars(sessionID, 8) + " has its transcript on disk");
            store_.admit(sessionID);
            return;
        }
    }
    // A title proves a session to the store as well.
    resolveSessionTitleIfNeeded(sessionID);
    auto provider = profile_->sessionIndexProvider();
    HookSessionState& held = state(sessionID);
    if (!provider || held.indexResolving) {
        return;
    }
    held.indexResolving = true;
    BackgroundWork::current().runThenPost(
        [provider = std::move(provider), local = localPart(sessionID)] { return provider(local); },
        self_.bind([sessionID, serial = held.serial](HookAdapter& self, bool known) {
            if (!self.holdsState(sessionID, serial)) {
                return;
            }
            self.state(sessionID).indexResolving = false;
            if (known) {
                diagnostic("admit: " + leadingChars(sessionID, 8) + " is in the engine's index");
                self.store_.admit(sessionID);
            }
        }));
}

void HookAdapter::resolveSessionTitleIfNeeded(const std::string& sessionID) {
    auto provider = profile_->sessionTitleProvider();
    if (!provider) {
        return;
    }
    HookSessionState& held = state(sessionID);
    if (held.titleResolved || held.titleResolving) {
        return;
    }
    held.titleResolving = true;
    BackgroundWork::current().runThenPost(
        [provider = std::move(provider), local = localPart(sessionID)] { return provider(local); },
        self_.bind(
            [sessionID, serial = held.serial](HookAdapter& self, std::optional<std::string> title) {
                if (!self.holdsState(sessionID, serial)) {
                    return;
                }
                HookSessionState& answered = self.state(sessionID);
                answered.titleResolving = false;
                if (!title || title->empty()) {
                    return;  // the next trigger asks again
                }
                answered.titleResolved = true;
                self.store_.send(CardEvent::touched(), sessionID, false, currentDate(),
                                 [&title](Session& session) { session.aiTitle = title; });
            }));
}

void HookAdapter::resolveCheckoutIfNeeded(const std::string& sessionID) {
    const Session* session = storedSession(sessionID);
    if (!session || session->cwd == "unknown") {
        return;
    }
    checkouts_.resolve(
        session->cwd, self_.bind([sessionID, folder = session->cwd](
                                     HookAdapter& self, std::optional<GitCheckout> checkout) {
            self.store_.send(
                CardEvent::touched(), sessionID, true, currentDate(), [&](Session& edited) {
                    if (edited.cwd != folder) {
                        return;  // moved on meanwhile; this reading is not its folder's
                    }
                    if (!checkout) {
                        edited.gitBranch = std::nullopt;
                        edited.isLinkedWorktree = std::nullopt;
                        return;
                    }
                    edited.gitBranch = checkout->branch && !checkout->branch->empty()
                                           ? checkout->branch
                                           : checkout->worktreeName;
                    edited.isLinkedWorktree = checkout->isLinkedWorktree;
                });
        }));
}

void HookAdapter::resolveDesktopSessionIfNeeded(const std::string& sessionID) {
    auto provider = profile_->desktopSessionProvider();
    if (!provider) {
        return;
    }
    const Session* session = storedSession(sessionID);
    if (session && session->desktopLocalID) {
        return;
    }
    if (const HookSessionState* held = existingState(sessionID); held && held->desktopResolving) {
        return;
    }
    if (!session || session->terminal.bundleID != claudeDesktopBundleID) {
        return;
    }
    HookSessionState& held = state(sessionID);
    held.desktopResolving = true;
    BackgroundWork::current().runThenPost(
        [provider = std::move(provider), local = localPart(sessionID)] { return provider(local); },
        self_.bind([sessionID, serial = held.serial](HookAdapter& self,
                                                     std::optional<std::string> localID) {
            if (!self.holdsState(sessionID, serial)) {
                return;
            }
            self.state(sessionID).desktopResolving = false;
            if (!localID || localID->empty()) {
                return;
            }
            self.store_.send(CardEvent::touched(), sessionID, false, currentDate(),
                             [&localID](Session& session) { session.desktopLocalID = localID; });
            self.foldRewoundSessions(sessionID, *localID);
        }));
}

}  // namespace brimlatch
