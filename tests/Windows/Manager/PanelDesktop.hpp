// The notch window manager on a real desktop: the tests' own Xvfb, openbox
// managing it, xterms beside the panels and xdotool and wmctrl acting as the
// user. The framebuffer is described as two 1280 × 800 screens side by side,
// as a desktop with two monitors lists them; the panels are real windows.
#pragma once

#include <xcb/xcb.h>
#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Core/Store/SessionStore.hpp"
#include "Core/Visibility/PrivacyGuard.hpp"
#include "Platform/Desktop/X11EdgeHotKey.hpp"
#include "Platform/Desktop/X11FullScreenWindows.hpp"
#include "Platform/Desktop/X11InputMonitor.hpp"
#include "Platform/Desktop/X11PanelWindowHints.hpp"
#include "Platform/Display/X11Connection.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "UI/Attention/AttentionCoordinator.hpp"
#include "UI/Card/CardServices.hpp"
#include "UI/Pickers/NotchPickerState.hpp"
#include "Windows/Geometry/DisplayIdentity.hpp"
#include "Windows/Manager/NotchWindowManager.hpp"
#include "Windows/Panel/NotchPanel.hpp"
#include "Windows/Panel/NotchScreenController.hpp"
#include "Windows/ViewModel/NotchViewModel.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/SessionFixtures.hpp"
#include "tests/Support/TempHome.hpp"
#include "tests/Support/X11Peers.hpp"
#include "tests/Windows/PanelDesktop.hpp"

namespace brimlatch::testing {

/// The screens as the test says they are.
class ScriptedScreens : public ScreenList {
  public:
    std::vector<ScreenDescription> screens() override { return list; }
    std::vector<ScreenDescription> list;
};

/// Screen 1 (primary) on the left, screen 2 on its right.
inline std::vector<ScreenDescription> sideBySide() {
    ScreenDescription left, right;
    left.identity[0] = 0x01;
    left.name = "left";
    left.isPrimary = true;
    left.frame = left.workArea = {0, 0, 1280, 800};
    right.identity[0] = 0x02;
    right.name = "right";
    right.frame = right.workArea = {1280, 0, 1280, 800};
    return {left, right};
}

inline std::string screenID(std::uint8_t first) {
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = first;
    return DisplayIdentity::uuidString(bytes);
}

class PanelDesktopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (panelDisplay().empty()) {
            GTEST_SKIP() << panelDisplayFailure();
        }
        UserDefaults::installStandard(&defaults);
        pickers.dismiss();
        windowManager = startWindowManager(panelDisplay());
        ASSERT_TRUE(windowManager) << "openbox did not take the display";
        client = X11Connection::open(panelDisplay());
        ASSERT_TRUE(client);
        // The display outlives each test, and so does the pointer's place: one
        // left on a bar would hover the next test's bar, which then grows
        // under clicks aimed just beside it.
        ASSERT_EQ(tool("xdotool", {"mousemove", "400", "500"}).exitCode, 0);
    }
    void TearDown() override {
        pickers.dismiss();
        manager.reset();
        card::CardServices::reset();
        actor.runPending();
        UserDefaults::installStandard(nullptr);
    }

    /// The manager over the real desktop, with the screens the test lists.
    void startManager(std::vector<ScreenDescription> screens = sideBySide()) {
        auto scripted = std::make_unique<ScriptedScreens>();
        scripted->list = std::move(screens);
        this->screens = scripted.get();
        const std::string& display = panelDisplay();
        NotchWindowManager::Desktop desktop{std::move(scripted),
                                            X11PanelWindowHints::connect(display),
                                            X11InputMonitor::connect(display),
                                            X11InputMonitor::connect(display),
                                            X11FullScreenWindows::connect(display),
                                            X11EdgeHotKey::connect(display)};
        ASSERT_TRUE(desktop.hints && desktop.pointer && desktop.clicks && desktop.fullScreen &&
                    desktop.hotKey);
        // The cards' parts read the store start-up installs.
        card::CardServices::installStore(&store);
        manager = std::make_unique<NotchWindowManager>(store, coordinator, &privacy, pickers,
                                                       defaults, std::move(desktop));
        manager->start();
        ASSERT_TRUE(until([&] {
            for (const auto& controller : manager->controllers()) {
                if (!isViewable(controller->panel().windowID())) {
                    return false;
                }
            }
            return true;
        })) << "the panels were not shown";
    }

    NotchScreenController& controller(std::size_t index) {
        return *manager->controllers().at(index);
    }

    /// Runs the toolkit's events and the main actor's posted work until
    /// `condition` holds; false when it did not within `limit`.
    bool until(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (true) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            actor.runPending();
            if (condition()) {
                return true;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            actor.waitForPosted(std::chrono::milliseconds(10));
        }
    }

    RunResult tool(const std::string& name, const std::vector<std::string>& arguments) {
        return runOnDisplay(panelDisplay(), name, arguments);
    }

    bool isViewable(std::uint32_t window) {
        xcb_connection_t* c = client->get();
        auto* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
        bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        return viewable;
    }

    /// An xterm titled `title` at `geometry`, once the window manager has it.
    std::uint32_t terminal(const std::string& title, const std::string& geometry) {
        terminals.emplace_back(std::make_unique<X11Peer>(
            panelDisplay(), "xterm",
            std::vector<std::string>{"-title", title, "-geometry", geometry}));
        std::string id;
        until([&] {
            id = tool("xdotool", {"search", "--name", title}).out;
            return !id.empty() && tool("wmctrl", {"-l"}).out.find(title) != std::string::npos;
        });
        return id.empty() ? 0 : static_cast<std::uint32_t>(std::stoul(id));
    }

    std::uint32_t activeWindow() {
        auto out = tool("xdotool", {"getactivewindow"}).out;
        return out.empty() ? 0 : static_cast<std::uint32_t>(std::stoul(out));
    }

    std::uint32_t focus() { return inputFocus(*client); }

    ManualMainActor actor;
    TempFolder folder;
    UserDefaults defaults;
    std::shared_ptr<SilenceRuleStore> silence =
        std::make_shared<SilenceRuleStore>(folder / "silence-rules.json");
    SessionStore store{folder / "sessions.json", silence};
    PrivacyGuard privacy{defaults, nullptr, [] { return false; }};
    AttentionCoordinator coordinator{store, defaults};
    // The views open their pickers on the process's one state, as the
    // application's models do: the fixture's models follow the same.
    NotchPickerState& pickers = NotchPickerState::shared();
    std::unique_ptr<X11Peer> windowManager;
    std::vector<std::unique_ptr<X11Peer>> terminals;
    std::unique_ptr<X11Connection> client;
    ScriptedScreens* screens = nullptr;
    std::unique_ptr<NotchWindowManager> manager;
};

}  // namespace brimlatch::testing
