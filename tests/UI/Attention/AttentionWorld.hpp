// One attention coordinator over a real session store and a real privacy
// guard, with the desktop's answers (lock, focus, what the user looks at) as
// plain fields and every sound, bar announcement and hand-back recorded.
// Needs an installed ManualMainActor.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Core/Store/SessionStore.hpp"
#include "Core/Visibility/PrivacyGuard.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "Sound/SoundPlaying.hpp"
#include "UI/Attention/AttentionCoordinator.hpp"
#include "UI/Attention/LookingAtHostListener.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/SessionFixtures.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch::testing {

class RecordedSounds : public SoundPlaying {
  public:
    void play(SoundEvent event) override { played.push_back(event); }
    std::vector<SoundEvent> played;
};

class RecordingListener : public LookingAtHostListener {
  public:
    void userIsLookingAtHost(const std::string& sessionID) override { told.push_back(sessionID); }
    std::vector<std::string> told;
};

// Members are built from top to bottom: the folder gives the rule and session files their place,
// and the store and the defaults exist before the coordinator that is handed both. On destruction
// the coordinator goes before them. Keep this order when adding members.
struct AttentionWorld {
    TempFolder folder;
    std::shared_ptr<SilenceRuleStore> silence =
        std::make_shared<SilenceRuleStore>(folder / "silence-rules.json");
    // The store gets the very rule object kept in silence, so a test can change a rule there and
    // the store works from the same rules.
    SessionStore store{folder / "sessions.json", silence};
    UserDefaults defaults;
    std::shared_ptr<PrivacyGuard> privacy =
        std::make_shared<PrivacyGuard>(defaults, nullptr, [] { return false; });
    std::shared_ptr<RecordedSounds> sounds = std::make_shared<RecordedSounds>();
    std::unique_ptr<AttentionCoordinator> coordinator =
        std::make_unique<AttentionCoordinator>(store, defaults);

    // What the desktop answers.
    bool locked = false;
    bool focusOn = false;
    bool sheetShowing = false;
    std::optional<std::string> frontmostShows;
    std::set<std::string> paneOnScreen;

    // What the coordinator did besides sounds.
    std::vector<std::string> bar;
    /// The resolvers of two namespaces; others have none.
    std::map<std::string, RecordingListener> resolvers{{"cursor", {}}, {"claude", {}}};

    // The hooks capture this and read the fields when called, so a test may change locked or
    // paneOnScreen at any point and the next call sees it. It also means a world has to stay at
    // the address it was built at.
    AttentionWorld() {
        auto& c = *coordinator;
        c.sound = sounds;
        c.privacy = privacy;
        c.screenLocked = [this] { return locked; };
        c.isDoNotDisturbOn = [this] { return focusOn; };
        c.isPanelShowingSheet = [this] { return sheetShowing; };
        // The candidates passed in are ignored: the answer is whatever id the test set, even one
        // that is not among them, and no value means no session is in view.
        c.sessionInView = [this](const std::vector<Session>&) { return frontmostShows; };
        c.hostShows = [this](const std::string& id) { return paneOnScreen.contains(id); };
        c.onBarAnnouncement = [this](const std::string& id) { bar.push_back(id); };
        // The lookup hands out pointers into resolvers, which stay valid because map nodes do not
        // move. A namespace other than the two listed yields null, so its hand-backs are recorded
        // nowhere.
        c.onLookingAtHost = LookingAtHostListener::forwarding(
            [this](std::string_view space) -> LookingAtHostListener* {
                auto found = resolvers.find(std::string(space));
                return found == resolvers.end() ? nullptr : &found->second;
            });
    }

    /// Every hand-back, whichever resolver was told.
    std::vector<std::string> handedBack() const {
        // The result is grouped by namespace in key order, not by time: telling cursor:a first and
        // claude:b second still gives claude:b, cursor:a.
        std::vector<std::string> all;
        for (const auto& [space, listener] : resolvers) {
            all.insert(all.end(), listener.told.begin(), listener.told.end());
        }
        return all;
    }

    void add(const std::string& id, SessionStatus status) {
        addSession(store, id, std::move(status), "/work/project");
    }

    static SessionStatus permission() { return permissionStatus(); }
    static SessionStatus question() { return questionStatus(); }
    static SessionStatus failure() {
        HostFailure failed;
        failed.reason = HostFailure::Reason::turnFailed;
        failed.hostName = "Codex";
        return SessionStatus::failed(failed);
    }
    /// A host prompt whose requests have these methods, each with an
    /// optional tool after a "|" ("herdr/program-blocked|permission").
    static SessionStatus inHost(const std::vector<std::string>& methods) {
        HostPrompt prompt;
        prompt.hostName = "Codex";
        for (size_t index = 0; index < methods.size(); ++index) {
            HostRequest request;
            request.id = "r" + std::to_string(index);
            // Without a bar, find gives npos and substr(0, npos) takes the whole text as the
            // method, leaving tool unset. With "herdr/program-blocked|permission" the method is
            // "herdr/program-blocked" and the tool "permission"; a trailing bar would set an empty
            // tool.
            auto bar = methods[index].find('|');
            request.method = methods[index].substr(0, bar);
            if (bar != std::string::npos) {
                request.tool = methods[index].substr(bar + 1);
            }
            prompt.requests.push_back(request);
        }
        return SessionStatus::waitingInHost(prompt);
    }
};

}  // namespace brimlatch::testing
