// Whether a terminal's screen shows a multiplexer pane, compared on a real
// tmux capture and on screens that differ from it the ways terminals do.
#include "Actions/Glance/TerminalScreen.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/Support/ScopedEnvironment.hpp"
#include "tests/Support/TempHome.hpp"
#include "tests/Support/TmuxServer.hpp"
#include "tests/Support/X11Peers.hpp"

namespace brimlatch {
namespace {

using TerminalScreen::shows;

// One comparison. An empty `expected` means that the pane has too little text to decide, which is
// a different answer from false, where the text was compared and not found.
struct ScreenCase {
    const char* name;
    std::string pane;
    std::string screen;
    std::optional<bool> expected;
};

// 13 + 13 + 13 = 39 non-blank characters; one more makes 40.
const std::string thirteenA = "aaaa aaaa aaaaa";
// The three lines use different letters, so none of them can be found inside another and a match
// has just one possible position.
const std::string thirteenB = "bbbbbbbbbbbbb";
const std::string thirteenC = "ccccccccccccc";
// Its lines have 7, 17, 17 and 9 non-blank characters, 50 together, so the pane is above the limit
// and the cases built on it test the comparison alone.
const std::string paneOfForty = "make all\nbuilding module one\nbuilding module two\nall done ok\n";

// The cases pin two thresholds, three lines and 40 non-blank characters: two lines of 200 are
// still too few. Beyond them the pane's lines must lie in consecutive screen rows, in order, each
// inside its row once blanks are removed. An inserted row therefore breaks the match, while extra
// text beside a line does not.
TEST(TerminalScreenShows, decidesByLinesBlindToBlanks) {
    const ScreenCase cases[] = {
        {"two long lines say too little", std::string(200, 'x') + "\n" + std::string(200, 'y'),
         std::string(200, 'x') + "\n" + std::string(200, 'y'), std::nullopt},
        {"39 characters over three lines say too little",
         thirteenA + "\n" + thirteenB + "\n" + thirteenC,
         thirteenA + "\n" + thirteenB + "\n" + thirteenC, std::nullopt},
        {"40 characters are compared", thirteenA + "\n" + thirteenB + "\n" + thirteenC + "c",
         thirteenA + "\n" + thirteenB + "\n" + thirteenC + "c", true},
        {"40 characters are compared and can differ",
         thirteenA + "\n" + thirteenB + "\n" + thirteenC + "c",
         thirteenA + "\n" + thirteenB + "\n" + thirteenC + "x", false},
        {"spaces, tabs, carriage returns and no-break spaces are ignored", paneOfForty,
         "  make\tall  \r\nbuilding  module\u00a0one\r\n\tbuilding module two\nall done ok   \n",
         true},
        {"an extra line inserted between two breaks the match", paneOfForty,
         "make all\nbuilding module one\nwarning: slow\nbuilding module two\nall done ok\n", false},
        {"a screen shorter than the pane does not show it",
         "make all\nbuilding module one\nbuilding module two\nall done ok\nexit 0",
         "make all\nbuilding module one\nbuilding module two", false},
        {"a blank pane line matches any screen line",
         "make all\n\nbuilding module two\nall done ok\nsomething more",
         "make all\nanything at all here\nbuilding module two\nall done ok\nsomething more", true},
        {"a pane line may lie inside a longer screen line", paneOfForty,
         "$ make all         [12:01]\nbuilding module one\nbuilding module two\nall done ok\n",
         true},
        {"the pane may sit lower on the screen", paneOfForty,
         "old output\n\nmore old output\n" + paneOfForty, true},
        {"blank lines around the pane are no part of it", "\n\n  \n" + paneOfForty + "\n \n\n",
         paneOfForty, true},
        {"an all-blank pane says nothing", "\n  \n\t\n", "anything\nat\nall", std::nullopt},
    };
    for (const ScreenCase& c : cases) {
        // shows() takes the screen first, while the cases list the pane first. Swapping two
        // strings would still compile.
        EXPECT_EQ(shows(c.screen, c.pane), c.expected) << c.name;
    }
}

// A pane as tmux captures it (with its empty rows) against screens
// made of it: the terminal's rows, another pane's, and the same rows moved.
TEST(TerminalScreenShows, comparesARealTmuxCapture) {
    testing::ScopedEnvironment environment;
    // TMUX is set when the tests themselves run inside tmux; without it the outer session has no
    // say in the server started here.
    environment.unset("TMUX");
    testing::TempFolder folder;
    // The text has a run of spaces and a tab, so the capture's spacing differs from the screens
    // below. The closing sleep keeps the pane open, since it would go away with its command.
    testing::TmuxServer server(
        folder / "s", "main",
        "printf 'deploy   staging\\n\\tstep one: fetch sources\\nstep two: build images\\n"
        "step three: roll out\\n'; exec sleep 600");
    ASSERT_TRUE(server.isRunning());
    std::string capture;
    // The shell writes at its own pace. Waiting for the end of the last line ensures that the
    // capture holds all four lines before it is compared.
    ASSERT_TRUE(testing::eventually([&] {
        capture = server.command({"capture-pane", "-p", "-t", "%0"}).out;
        return capture.find("roll out") != std::string::npos;
    }));

    // A terminal shows the same rows under a status line, with its own spacing.
    std::string screen =
        "[main] 0:sh*\ndeploy staging\n        step one: fetch sources\n"
        "step two: build images\nstep three: roll out\n";
    // Five rows of text and 19 empty ones make a screen of 24 rows.
    for (int i = 0; i < 19; ++i) {
        screen += "\n";
    }
    EXPECT_EQ(shows(screen, capture), true);
    // The three rows shown are right, but the pane's fourth line is missing, and a partial match
    // is not enough.
    EXPECT_EQ(shows("deploy staging\nstep one: fetch sources\nstep two: build images\n", capture),
              false);
    // Here the other three lines agree and one word in the first differs, as with a similar pane
    // running the same steps.
    EXPECT_EQ(shows("deploy production\nstep one: fetch sources\nstep two: build images\n"
                    "step three: roll out\n" +
                        std::string(20, '\n'),
                    capture),
              false);
}

}  // namespace
}  // namespace brimlatch
