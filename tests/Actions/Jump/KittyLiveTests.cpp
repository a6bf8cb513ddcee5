// kitty's remote control for real, on a private X display: windows in folders
// whose names kitty's match language would misread.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Actions/Jump/TerminalFocusStrategy.hpp"
#include "Shared/Processes/HelperProcess.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/ScopedEnvironment.hpp"
#include "tests/Support/TempHome.hpp"
#include "tests/Support/VirtualDisplay.hpp"
#include "tests/Support/X11Peers.hpp"

namespace brimlatch {
namespace {

using namespace std::chrono_literals;

// Starts a real kitty with five windows and lets KittyStrategy choose among them. The tests drive
// kitty in two ways: kittyAt calls the installed program directly to arrange and inspect windows,
// while the strategy looks for its tool in tools_.folders.
class KittyLive : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists("/usr/bin/kitty"))
            GTEST_SKIP() << "kitty is not installed";
        if (display_.name().empty())
            GTEST_SKIP() << display_.failure();
        // kitty draws with OpenGL, and a virtual display has no graphics hardware, so Mesa is told
        // to render in software.
        environment_.set("LIBGL_ALWAYS_SOFTWARE", "1");
        // "a b" is a prefix of "a b-old", and the third name holds parentheses and the word "or",
        // which a match expression would take for syntax. "twice" gets two windows below, so that
        // its folder alone can't decide.
        for (const char* name : {"a b", "a b-old", "x (y) or z", "twice"})
            std::filesystem::create_directories(folder_ / name);
        address_ = "unix:" + (folder_ / "k").string();
        kitty_ = std::make_unique<testing::X11Peer>(
            display_.name(), "kitty",
            std::vector<std::string>{"-o", "allow_remote_control=yes", "--listen-on", address_,
                                     "--directory", (folder_ / "a b").string()});
        // The remote control socket appears only some time after the start. Until then windows()
        // is empty, so one listed window also means that kitty is ready for the launches that
        // follow.
        ASSERT_TRUE(testing::eventually([&] { return windows().size() == 1; }, 60s));
        for (const char* name : {"a b-old", "x (y) or z", "twice", "twice"}) {
            auto cwd = (folder_ / name).string();
            kittyAt({"launch", "--type=window", "--cwd", cwd});
        }
        ASSERT_TRUE(testing::eventually([&] { return windows().size() == 5; }, 60s));
        // A shell reports its folder once it runs.
        ASSERT_TRUE(testing::eventually(
            [&] {
                // Until each window reports a folder under the test's own, matching by folder
                // could miss a window or find the wrong one.
                for (const auto& window : windows()) {
                    if (!window.contains("cwd") ||
                        !window["cwd"].get<std::string>().starts_with(folder_.path().string()))
                        return false;
                }
                return true;
            },
            60s));
        tools_.folders = {"/usr/bin"};
        // Bringing the application forward is left out, as these tests look only at which window
        // kitty itself has focused.
        tools_.activate = [](const RunningApplication&) {};
    }

    std::optional<HelperProcess::Output> kittyAt(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"@", "--to", address_});
        return HelperProcess::run("/usr/bin/kitty", arguments, std::nullopt, 10s);
    }

    // Flattens kitty's listing, operating system windows holding tabs holding windows, into one
    // list. A failed call or unreadable output gives an empty list, which the polling callers
    // treat as "not yet".
    std::vector<nlohmann::json> windows() {
        std::vector<nlohmann::json> found;
        auto listed = kittyAt({"ls"});
        if (!listed || listed->status != 0)
            return found;
        // The last argument turns exceptions off, so bad input gives a discarded value that fails
        // the array test below.
        auto parsed = nlohmann::json::parse(listed->data, nullptr, false);
        if (!parsed.is_array())
            return found;
        for (auto& osWindow : parsed)
            for (auto& tab : osWindow["tabs"])
                for (auto& window : tab["windows"])
                    found.push_back(window);
        return found;
    }

    std::optional<std::string> focusedFolder() {
        for (const auto& window : windows()) {
            if (window.value("is_focused", false))
                return window.value("cwd", "");
        }
        return std::nullopt;
    }

    // Runs the strategy for a session that has neither a process nor a window identifier, which
    // leaves the folder as the only way to find its window.
    bool focus(const std::string& name) {
        Session session;
        session.id = "claude:kitty";
        session.cwd = (folder_ / name).string();
        session.terminal.env = {{"KITTY_LISTEN_ON", address_}};
        std::optional<bool> result;
        KittyStrategy strategy;
        RunningApplication app;
        auto handle = startMainTask(strategy.focus(session, app, tools_),
                                    [&](bool landed) { result = landed; });
        // The strategy's result is posted to the main actor, so it arrives only while this loop
        // runs posted work. It waits at most 200 times 100 ms, 20 seconds.
        for (int i = 0; i < 200 && !result; ++i)
            actor_.waitForPosted(100ms);
        EXPECT_TRUE(result.has_value());
        return result.value_or(false);
    }

    testing::ManualMainActor actor_;
    testing::ScopedEnvironment environment_;
    testing::TempFolder folder_;
    // Members are destroyed in reverse order, so kitty_ ends before the display it draws on and
    // the folder that holds its socket.
    testing::VirtualDisplay display_{"800x600x24"};
    std::string address_;
    std::unique_ptr<testing::X11Peer> kitty_;
    TerminalFocusTools tools_;
};

TEST_F(KittyLive, EachSessionFocusesExactlyItsWindowAndAFolderOfTwoNone) {
    // The last step returns to "a b", so each step has to move the focus, and the check after the
    // loop knows which window must still have it when "twice" is refused.
    for (const char* name : {"a b", "x (y) or z", "a b-old", "a b"}) {
        EXPECT_TRUE(focus(name)) << name;
        EXPECT_TRUE(
            testing::eventually([&] { return focusedFolder() == (folder_ / name).string(); }, 10s))
            << name << " shows " << focusedFolder().value_or("nothing");
    }
    EXPECT_FALSE(focus("twice"));
    EXPECT_EQ(focusedFolder(), (folder_ / "a b").string());
}

// A session behind another tab, named by the window identifier kitty put in
// its variables: one call lands on it, in a folder other windows share too.
TEST_F(KittyLive, AWindowInABackgroundTabIsFocusedByItsIdentifierInOneCall) {
    std::optional<long long> id;
    // Takes the first of the two windows in "twice". Both have the same folder, so only the
    // identifier can tell them apart.
    for (const auto& window : windows()) {
        if (!id && window.value("cwd", "") == (folder_ / "twice").string())
            id = window.value("id", 0LL);
    }
    ASSERT_TRUE(id);
    // The new tab is the sixth window and takes the focus, which puts the wanted window in a
    // background tab.
    ASSERT_TRUE(kittyAt({"launch", "--type=tab", "--cwd", (folder_ / "a b").string()}));
    ASSERT_TRUE(testing::eventually([&] { return windows().size() == 6; }, 60s));
    auto isFocused = [&] {
        for (const auto& window : windows()) {
            if (window.value("id", 0LL) == *id)
                return window.value("is_focused", false);
        }
        return false;
    };
    // Without this precondition the test could pass with a strategy that does nothing.
    ASSERT_FALSE(isFocused()) << "the new tab is in front";

    // The tool logs each run before handing it to kitty.
    std::filesystem::create_directories(folder_ / "bin");
    auto log = folder_ / "calls";
    // The wrapper appends its arguments to the log and then becomes the real kitty through exec,
    // so the strategy gets the true output and exit status.
    std::ofstream(folder_ / "bin" / "kitty")
        << "#!/bin/sh\necho \"$*\" >> '" << log.string() << "'\nexec /usr/bin/kitty \"$@\"\n";
    std::filesystem::permissions(folder_ / "bin" / "kitty", std::filesystem::perms::owner_all);
    // Only the strategy finds the wrapper here. kittyAt names /usr/bin/kitty in full, so the
    // polling in isFocused leaves no lines in the log.
    tools_.folders = {folder_ / "bin"};

    Session session;
    session.id = "claude:behind";
    session.cwd = (folder_ / "twice").string();
    session.terminal.env = {{"KITTY_LISTEN_ON", address_},
                            {"KITTY_WINDOW_ID", std::to_string(*id)}};
    std::optional<bool> result;
    KittyStrategy strategy;
    auto handle = startMainTask(strategy.focus(session, RunningApplication{}, tools_),
                                [&](bool landed) { result = landed; });
    for (int i = 0; i < 200 && !result; ++i)
        actor_.waitForPosted(100ms);
    ASSERT_EQ(result, true);
    EXPECT_TRUE(testing::eventually(isFocused, 10s));
    std::ifstream calls(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(calls, line);)
        lines.push_back(line);
    // One line means that the strategy neither listed the windows first nor tried a second match
    // afterwards.
    EXPECT_EQ(lines, std::vector<std::string>{"@ --to " + address_ +
                                              " focus-window --match id:" + std::to_string(*id)});
}

}  // namespace
}  // namespace brimlatch
