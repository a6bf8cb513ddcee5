// The coordinator's own check of what the user looks at, on a real desktop:
// a finish announced while its xterm is in front stays quiet, and is
// announced while another xterm is.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Desktop/X11AccessibilityTree.hpp"
#include "tests/Support/ScopedEnvironment.hpp"
#include "tests/Support/VirtualDisplay.hpp"
#include "tests/Support/X11Peers.hpp"
#include "tests/UI/Attention/AttentionWorld.hpp"

namespace brimlatch {
namespace {

using namespace std::chrono_literals;

class AttentionGlanceOnADesktop : public ::testing::Test {
  protected:
    void SetUp() override {
        // GoogleTest still calls TearDown() after a skip in SetUp(), so the reset there also runs
        // when no tree was installed.
        if (display.name().empty()) {
            GTEST_SKIP() << display.failure();
        }
        environment.set("DISPLAY", display.name());
        windowManager = testing::startWindowManager(display.name());
        ASSERT_TRUE(windowManager);
        Accessibility::install(X11AccessibilityTree::connect(display.name()));
        // The coordinator as start-up makes it: its check of what the
        // frontmost application shows is its own.
        world.coordinator = std::make_unique<AttentionCoordinator>(world.store, world.defaults);
        // The new coordinator has none of the world's wiring, so the recorders and fixed answers
        // are attached again. hostShows is left alone, since replacing it could bypass the check
        // under test.
        auto& c = *world.coordinator;
        c.sound = world.sounds;
        c.privacy = world.privacy;
        c.screenLocked = [] { return false; };
        c.isDoNotDisturbOn = [] { return false; };
        c.onBarAnnouncement = [this](const std::string& id) { world.bar.push_back(id); };
    }
    // The installed tree is shared beyond this fixture, and is removed while the display it
    // connects to still exists.
    void TearDown() override { Accessibility::install(nullptr); }

    std::unique_ptr<testing::X11Peer> xterm(const std::string& title) {
        auto peer = std::make_unique<testing::X11Peer>(
            display.name(), "xterm",
            std::vector<std::string>{"-title", title, "-e", "sleep", "600"});
        // Waits until the new window is active, so the xterm opened last is the one in front when
        // this returns.
        EXPECT_TRUE(testing::eventually([&] { return activeName() == title; }, 30s));
        return peer;
    }
    std::string activeName() {
        auto out =
            testing::runOnDisplay(display.name(), "xdotool", {"getactivewindow", "getwindowname"})
                .out;
        return out.substr(0, out.find('\n'));
    }
    void activate(const std::string& title) {
        // xdotool treats the name as a regular expression. The anchors stop "A" from matching any
        // title that merely contains it, and --sync waits for the activation.
        testing::runOnDisplay(display.name(), "xdotool",
                              {"search", "--name", "^" + title + "$", "windowactivate", "--sync"});
    }
    /// A session that finished in the terminal whose process is `terminal`.
    void finishedIn(const std::string& id, pid_t terminal) {
        // Linux lists a thread's child processes here, and the main thread's id equals the process
        // id. The first child is the sleep started by xterm, so the session is owned by a process
        // below the terminal, not by the terminal itself.
        std::ifstream children("/proc/" + std::to_string(terminal) + "/task/" +
                               std::to_string(terminal) + "/children");
        std::int64_t agent = 0;
        children >> agent;
        Session made;
        made.id = id;
        made.cwd = "/work";
        made.terminal.ownerPID = agent;
        made.status = SessionStatus::done("All good");
        made.startedAt = currentDate();
        made.updatedAt = currentDate();
        world.store.upsert(made, true, SessionStore::Admission::immediate);
    }

    // Members are destroyed in reverse order: the world goes first, then the window manager, and
    // only then the display it runs on.
    testing::ManualMainActor actor;
    testing::ScopedEnvironment environment;
    testing::VirtualDisplay display{"640x480x24"};
    std::unique_ptr<testing::X11Peer> windowManager;
    testing::AttentionWorld world;
};

TEST_F(AttentionGlanceOnADesktop, aFinishInTheTerminalInFrontCountsAsSeen) {
    // The order matters: B opens last and takes the front, leaving A's finish out of view.
    auto a = xterm("A");
    auto b = xterm("B");
    finishedIn("claude:a", a->pid());

    world.coordinator->handleAlert(AlertSignal::doneFlash("claude:a"));
    EXPECT_EQ(world.bar, std::vector<std::string>{"claude:a"}) << "B is in front";

    activate("A");
    ASSERT_EQ(activeName(), "A");
    // The first alert left its entries in both recorders, so they are emptied to let the checks
    // below speak for the second alert alone.
    world.bar.clear();
    world.sounds->played.clear();
    world.coordinator->handleAlert(AlertSignal::doneFlash("claude:a"));
    EXPECT_TRUE(world.bar.empty()) << "the user already looks at it";
    EXPECT_TRUE(world.sounds->played.empty());
}

}  // namespace
}  // namespace brimlatch
