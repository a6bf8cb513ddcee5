// A panel that took the keys for a conversation gives them back to the
// window that had them, on the tests' desktop with openbox managing two
// xterms: the terminal the user worked in is active again once the panel
// lets the keys go, unless the user activated another window meanwhile.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Desktop/X11PanelWindowHints.hpp"
#include "Windows/Panel/NotchPanel.hpp"
#include "tests/Support/X11Peers.hpp"
#include "tests/Windows/PanelDesktop.hpp"

namespace brimlatch::testing {
namespace {

bool settles(const std::function<bool()>& condition, int seconds = 30) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class PanelKeysGivenBack : public ::testing::Test {
  protected:
    void SetUp() override {
        if (panelDisplay().empty()) {
            GTEST_SKIP() << panelDisplayFailure();
        }
        windowManager = startWindowManager(panelDisplay());
        ASSERT_TRUE(windowManager) << "openbox did not take the display";
        hints = X11PanelWindowHints::connect(panelDisplay());
        ASSERT_TRUE(hints);
        // Each case's terminals carry names of their own: the desktop is shared.
        const std::string tag = std::to_string(::getpid()) + "-" +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        workName = "work-" + tag;
        otherName = "other-" + tag;
        work = std::make_unique<X11Peer>(
            panelDisplay(), "xterm",
            std::vector<std::string>{"-title", workName, "-geometry", "40x10+100+400"});
        other = std::make_unique<X11Peer>(
            panelDisplay(), "xterm",
            std::vector<std::string>{"-title", otherName, "-geometry", "40x10+700+400"});
        ASSERT_TRUE(settles([&] { return (workWindow = windowNamed(workName)) != 0; }));
        ASSERT_TRUE(settles([&] { return (otherWindow = windowNamed(otherName)) != 0; }));

        panel = std::make_unique<NotchPanel>(*hints);
        panel->place({400, 0, 400, 200});
        panel->present();
        ASSERT_TRUE(settles([&] { return panel->isExposed(); })) << "the panel is not shown";
        // The user works in the terminal.
        ASSERT_TRUE(activated(workWindow)) << "the terminal never became active";
    }

    /// Asks the window manager for `window` until it is active.
    bool activated(std::uint32_t window) {
        return settles([&] {
            if (active() == window) {
                return true;
            }
            runOnDisplay(panelDisplay(), "xdotool", {"windowactivate", std::to_string(window)});
            return active() == window;
        });
    }

    /// What a conversation page does to take the keys: the panel may become
    /// key and is made key; until it is active.
    bool takeKeys() {
        return settles([&] {
            panel->setAllowsKeyForConversation(true);
            if (!panel->isActive()) {
                panel->makeKeyAndOrderFront();
            }
            return panel->isActive() && active() == panel->windowID();
        });
    }

    /// What the page does when it lets them go.
    void giveKeysBack() {
        panel->setAllowsKeyForConversation(false);
        if (!panel->allowsKeyForTextEntry() && panel->isKey()) {
            panel->resignKey();
        }
    }

    static std::uint32_t windowNamed(const std::string& name) {
        const auto found =
            runOnDisplay(panelDisplay(), "xdotool", {"search", "--name", "^" + name + "$"});
        return found.exitCode == 0 ? std::uint32_t(std::strtoul(found.out.c_str(), nullptr, 10))
                                   : 0;
    }
    static std::uint32_t active() {
        const auto found = runOnDisplay(panelDisplay(), "xdotool", {"getactivewindow"});
        return found.exitCode == 0 ? std::uint32_t(std::strtoul(found.out.c_str(), nullptr, 10))
                                   : 0;
    }

    std::unique_ptr<X11Peer> windowManager;
    std::unique_ptr<X11PanelWindowHints> hints;
    std::string workName;
    std::string otherName;
    std::unique_ptr<X11Peer> work;
    std::unique_ptr<X11Peer> other;
    std::uint32_t workWindow = 0;
    std::uint32_t otherWindow = 0;
    std::unique_ptr<NotchPanel> panel;
};

TEST_F(PanelKeysGivenBack, theTerminalThatHadTheKeysIsActiveAgain) {
    ASSERT_TRUE(takeKeys()) << "the panel never took the keys";
    giveKeysBack();
    EXPECT_TRUE(settles([&] { return active() == workWindow; }))
        << "active: " << active() << ", the terminal: " << workWindow;
    EXPECT_TRUE(settles([&] { return !panel->isActive(); }));

    // Taken and given back again: the note is taken anew each time.
    ASSERT_TRUE(activated(otherWindow));
    ASSERT_TRUE(takeKeys());
    giveKeysBack();
    EXPECT_TRUE(settles([&] { return active() == otherWindow; }))
        << "active: " << active() << ", the other terminal: " << otherWindow;
}

TEST_F(PanelKeysGivenBack, aWindowTheUserActivatedMeanwhileKeepsTheKeys) {
    ASSERT_TRUE(takeKeys()) << "the panel never took the keys";
    ASSERT_TRUE(activated(otherWindow));
    ASSERT_TRUE(settles([&] { return !panel->isActive(); }));
    giveKeysBack();
    // Resigning once more, as a collapse after that would, asks for nothing.
    panel->resignKey();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 500);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < deadline) {
        ASSERT_EQ(active(), otherWindow) << "the keys went back to the first terminal";
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

}  // namespace
}  // namespace brimlatch::testing
