// One screen's view model over a real session store, attention coordinator,
// privacy guard and picker state, on the virtual clock. The settings are an
// in-memory store installed as the standard one for the world's lifetime.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Runtime/CurrentDate.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Core/Visibility/PrivacyGuard.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "UI/Attention/AttentionCoordinator.hpp"
#include "UI/Pickers/NotchPickerState.hpp"
#include "Windows/ViewModel/NotchViewModel.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/SessionFixtures.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch::testing {

/// A built-in screen's bar: a 185-point housing, a 32-point bar, 257-point
/// wings, 944 points of visible height.
inline NotchGeometry laptopBar() {
    return {true, 185, 32, 257, 944};
}

/// The right edge of a 1512 × 982 screen whose visible band is 944 tall.
inline EdgeGeometry laptopRightEdge() {
    return {ScreenSide::right, {0, 0, 1512, 944}, 0.5, Rect{0, 0, 1512, 982}};
}

inline std::chrono::milliseconds ms(long long count) {
    return std::chrono::milliseconds(count);
}

struct ViewModelWorld {
    ManualMainActor actor;
    TempFolder folder;
    UserDefaults defaults;
    std::shared_ptr<SilenceRuleStore> silence =
        std::make_shared<SilenceRuleStore>(folder / "silence-rules.json");
    SessionStore store{folder / "sessions.json", silence};
    PrivacyGuard privacy{defaults, nullptr, [] { return false; }};
    AttentionCoordinator coordinator{store, defaults};
    NotchPickerState pickers;
    /// What the model told its controller, in order.
    std::vector<PanelPresentation> told;

    ViewModelWorld() { UserDefaults::installStandard(&defaults); }
    ~ViewModelWorld() { UserDefaults::installStandard(nullptr); }

    std::unique_ptr<NotchViewModel> notch(NotchGeometry geometry = laptopBar()) {
        return wired(std::make_unique<NotchViewModel>(geometry, store, coordinator, &privacy,
                                                      pickers, defaults, std::nullopt, std::nullopt,
                                                      0.5));
    }

    std::unique_ptr<NotchViewModel> edge(std::optional<std::string> placeKey = "screen-A",
                                         EdgeGeometry geometry = laptopRightEdge()) {
        return wired(std::make_unique<NotchViewModel>(laptopBar(), store, coordinator, &privacy,
                                                      pickers, defaults, geometry,
                                                      std::move(placeKey), 0.5));
    }

    std::unique_ptr<NotchViewModel> wired(std::unique_ptr<NotchViewModel> model) {
        model->window = static_cast<NotchViewModel::WindowIdentity>(model.get());
        model->onPresentationChange = [this](PanelPresentation shown) { told.push_back(shown); };
        return model;
    }

    void add(const std::string& id, SessionStatus status, AgentKind agent = AgentKind::claudeCode,
             std::optional<std::string> machine = std::nullopt) {
        addSession(store, id, std::move(status), "/work/" + id, agent, std::move(machine));
    }

    static SessionStatus permission() { return permissionStatus(); }
    static SessionStatus question() { return questionStatus(); }

    /// The event the window manager would make of the session now.
    BarAnnouncementEvent eventOf(const std::string& id) const {
        return *BarAnnouncementEvent::make(store.sessions().at(id), currentDate());
    }

    /// Moves the clock and runs what became due, including posted follow-ups.
    void advance(std::chrono::milliseconds by) {
        actor.advance(by);
        actor.runPending();
    }
};

}  // namespace brimlatch::testing
