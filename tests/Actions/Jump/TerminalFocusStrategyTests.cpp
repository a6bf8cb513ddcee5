/*
 * Tests how each terminal's strategy finds and focuses the window or pane of a session. The
 * choosing functions are tried on literal listings, while whole runs use shell scripts in place of
 * the terminals' tools, a workspace that records opened links and a scripted accessibility tree. A
 * run starts the strategy as a main task, turns the manual clock until it answers, and then
 * compares the answer with the logged calls and the activated process identifiers. A test writes
 * its tool and answers before the run, since the scripts read them when called.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Actions/Jump/TerminalFocusStrategy.hpp"
#include "Core/Runtime/MainTask.hpp"
#include "Platform/Desktop/AccessibilityTree.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/ScriptedAccessibilityTree.hpp"
#include "tests/Support/TempHome.hpp"

using namespace brimlatch;
using namespace std::chrono_literals;

namespace {

// Keeps links and paths instead of opening them, so a test can tell both that something was opened
// and that nothing was.
class RecordingWorkspace : public DesktopWorkspace {
  public:
    std::vector<std::string> opened;
    void openURL(const std::string& url) override { opened.push_back(url); }
    void openPath(const std::string& path) override { opened.push_back(path); }
    void reveal(const std::string&) override {}
};

// Terminals' command-line tools as shell scripts that log their arguments
// (one run per line) and answer from files the test writes.
class TerminalFocusTest : public ::testing::Test {
  protected:
    brimlatch::testing::ManualMainActor actor;
    brimlatch::testing::TempFolder folder;
    std::shared_ptr<RecordingWorkspace> workspace = std::make_shared<RecordingWorkspace>();
    TerminalFocusTools tools;
    std::vector<int> activated;

    void SetUp() override {
        // The first folder is never created, so a tool is found only if the search goes on to the
        // next one.
        tools.folders = {folder.path() / "empty", folder.path()};
        tools.activate = [this](const RunningApplication& app) { activated.push_back(app.pid); };
        tools.workspace = workspace;
    }

    /// A tool that prints `<key>.json` when present and exits with the
    /// status in `<key>.status`, else 0; the key is its first, second and
    /// fourth arguments joined by "-", other characters than letters,
    /// digits and "-" made "_".
    void writeTool(const std::string& name) {
        auto path = folder / name;
        // The third argument is left out of the key because it is a mere flag in the calls made
        // here. "cli activate-pane --pane-id 7" gives "cli-activate-pane-7", and "@ --to
        // unix:/tmp/k ls" gives "_---to-ls", as the @ becomes an underscore. The log line is
        // written first, so failing calls are logged too.
        std::ofstream(path) << "#!/bin/sh\n"
                            << "echo \"$*\" >> '" << (folder / "log").string() << "'\n"
                            << "key=$(printf '%s' \"$1-$2-$4\" | tr -c 'a-zA-Z0-9-' '_')\n"
                            << "dir='" << folder.path().string() << "'\n"
                            << "[ -f \"$dir/$key.json\" ] && cat \"$dir/$key.json\"\n"
                            << "[ -f \"$dir/$key.status\" ] && exit $(cat \"$dir/$key.status\")\n"
                            << "exit 0\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    // Writing replaces an earlier answer for the same key, so a test can change a tool's behaviour
    // between two runs.
    void answer(const std::string& key, const std::string& json, int status = 0) {
        std::ofstream(folder / (key + ".json")) << json;
        std::ofstream(folder / (key + ".status")) << status;
    }
    // With no log file the stream fails to open and the list is empty, which is how a test sees
    // that no tool ran.
    std::vector<std::string> log() {
        std::ifstream in(folder / "log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // Each turn lets background work finish and then moves the clock by 50 ms, so both the tools'
    // results and the strategy's own waits get their chance. After 100 turns, five seconds of
    // manual time, a missing answer fails the test and counts as not landed.
    bool run(const TerminalFocusStrategy& strategy, const Session& session, int pid = 500) {
        std::optional<bool> result;
        RunningApplication app;
        app.pid = pid;
        auto handle = startMainTask(strategy.focus(session, app, tools),
                                    [&](bool landed) { result = landed; });
        for (int i = 0; i < 100 && !result; ++i) {
            actor.drainBackground();
            actor.advance(50ms);
        }
        EXPECT_TRUE(result.has_value());
        return result.value_or(false);
    }
};

Session session(std::string cwd, std::optional<std::string> tty = std::nullopt,
                std::map<std::string, std::string> env = {},
                std::optional<std::int64_t> pid = std::nullopt) {
    Session made;
    made.id = "claude:s";
    made.cwd = std::move(cwd);
    made.terminal.tty = std::move(tty);
    made.terminal.env = std::move(env);
    made.terminal.ownerPID = pid;
    return made;
}

// Identifiers are compared with their letter case, so "com.googlecode.iTerm2" has no strategy
// although "com.googlecode.iterm2" has one.
TEST(TerminalFocusRegistry, FindsStrategiesByExactBundleIdentifier) {
    struct Case {
        std::optional<std::string> bundleID;
        const char* strategyFor;  // a bundle identifier of the expected strategy, or null
    } cases[] = {
        {"com.googlecode.iterm2", "com.googlecode.iterm2"},
        {"com.googlecode.iTerm2", nullptr},
        {"kitty", "net.kovidgoyal.kitty"},
        {"Alacritty", "org.alacritty"},
        {"org.wezfurlong.wezterm", "com.github.wez.wezterm"},
        {"dev.warp.Warp", "dev.warp.Warp-Stable"},
        {"xterm", nullptr},
        {std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        auto found = TerminalFocusRegistry::strategy(c.bundleID);
        if (c.strategyFor == nullptr) {
            EXPECT_EQ(found, nullptr) << c.bundleID.value_or("none");
        } else {
            // Comparing pointers shows that two identifiers of one terminal lead to the same
            // strategy object, not just to one of the same type.
            EXPECT_EQ(found, TerminalFocusRegistry::strategy(std::string(c.strategyFor)));
            EXPECT_NE(found, nullptr) << *c.bundleID;
        }
    }
}

TEST(WezTermPane, ChoosesByDeviceThenByTheOnePaneInTheFolder) {
    // The pane on the session's device has its identifier as a string and can't be used. The
    // folder then decides: my%20proj is decoded to "my proj", which gives pane 7.
    const std::string tty = R"([{"pane_id":"3","tty_name":"/dev/pts/4","cwd":"file://h/a/x"},
                               {"pane_id":7,"tty_name":"/dev/pts/9","cwd":"file://h/a/my%20proj"}])";
    // Two panes share the folder and no device is given, so there is no pane to prefer and the
    // answer is none rather than the first.
    const std::string twoInFolder =
        R"([{"pane_id":1,"cwd":"file://h/a/p"},{"pane_id":2,"cwd":"file://h/a/p"}])";
    struct Case {
        const char* name;
        std::string list;
        std::optional<std::string> tty;
        std::string cwd;
        std::optional<long long> pane;
    } cases[] = {
        {"device with an integer id", R"([{"pane_id":5,"tty_name":"/dev/pts/4"}])", "pts/4", "/x",
         5},
        {"string id on the device falls back to the folder", tty, "pts/4", "/a/my proj", 7},
        {"two panes in the folder", twoInFolder, std::nullopt, "/a/p", std::nullopt},
        {"folder prefix does not match", R"([{"pane_id":1,"cwd":"file://h/a/p-old"}])",
         std::nullopt, "/a/p", std::nullopt},
        {"folder match without an integer id", R"([{"pane_id":"1","cwd":"file://h/a/p"}])",
         std::nullopt, "/a/p", std::nullopt},
        {"not an array", R"({"pane_id":1})", std::nullopt, "/a/p", std::nullopt},
        {"not JSON", "wezterm: no server", std::nullopt, "/a/p", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WezTermStrategy::choosePane(c.list, c.tty, c.cwd), c.pane) << c.name;
}

TEST_F(TerminalFocusTest, WezTermActivatesTheChosenPaneAndReportsItsFailure) {
    writeTool("wezterm");
    // Again the pane on pts/4 has a string identifier, so pane 7 is chosen by its folder /w
    // although its device is another one.
    answer("cli-list-json", R"([{"pane_id":"2","tty_name":"/dev/pts/4","cwd":"file://h/elsewhere"},
                           {"pane_id":7,"tty_name":"/dev/pts/5","cwd":"file://h/w"}])");
    WezTermStrategy wezterm;
    EXPECT_TRUE(run(wezterm, session("/w", "pts/4")));
    EXPECT_EQ(log(), (std::vector<std::string>{"cli list --format json",
                                               "cli activate-pane --pane-id 7"}));
    EXPECT_EQ(activated, std::vector{500});

    // Now the tool exits with 1 for this pane. The run has to report that, and the application
    // must not come forward, so activated keeps the single entry from the first run.
    answer("cli-activate-pane-7", "", 1);
    EXPECT_FALSE(run(wezterm, session("/w", "pts/4")));
    EXPECT_EQ(activated.size(), 1u);
}

TEST_F(TerminalFocusTest, WezTermWithTwoPanesInTheFolderRunsNothingMore) {
    writeTool("wezterm");
    answer("cli-list-json",
           R"([{"pane_id":1,"cwd":"file://h/w"},{"pane_id":2,"cwd":"file://h/w"}])");
    // An ambiguous folder ends the run after the listing: no pane is activated as a guess.
    EXPECT_FALSE(run(WezTermStrategy(), session("/w")));
    EXPECT_EQ(log(), std::vector<std::string>{"cli list --format json"});
}

TEST(KittyWindow, ChoosesTheOneWindowWhoseFolderIsExactlyTheSessions) {
    // Builds a listing in the shape kitty prints, with one operating system window and one tab
    // holding the given windows.
    auto ls = [](std::vector<std::pair<int, std::string>> windows) {
        auto list = nlohmann::json::array();
        for (auto& [id, cwd] : windows)
            list.push_back({{"id", id}, {"cwd", cwd}, {"is_focused", false}});
        return nlohmann::json::array({{{"id", 1}, {"tabs", {{{"id", 1}, {"windows", list}}}}}})
            .dump();
    };
    // The folder has to be equal in full. "/a b-old" merely starts with "/a b", so window 4 is
    // chosen even though window 3 comes first.
    EXPECT_EQ(KittyStrategy::chooseWindow(ls({{3, "/a b-old"}, {4, "/a b"}}), "/a b"), 4);
    // Two windows in the same folder give no answer, because focusing either could show the wrong
    // session.
    EXPECT_EQ(KittyStrategy::chooseWindow(ls({{3, "/a b"}, {4, "/a b"}}), "/a b"), std::nullopt);
    EXPECT_EQ(KittyStrategy::chooseWindow(ls({{3, "/x (y) or z"}}), "/x (y) or z"), 3);
    EXPECT_EQ(KittyStrategy::chooseWindow(ls({{3, "/a b-old"}}), "/a b"), std::nullopt);
    EXPECT_EQ(KittyStrategy::chooseWindow("not json", "/a"), std::nullopt);
}

TEST_F(TerminalFocusTest, KittyFocusesByProcessElseByTheListedWindow) {
    writeTool("kitty");  // Debian's kitty has no separate kitten
    const std::map<std::string, std::string> env{{"KITTY_LISTEN_ON", "unix:/tmp/k"}};
    // The key has no room for the match expression, so this status holds for the pid and the id
    // match alike.
    answer("_---to-focus-window", "", 1);
    answer("_---to-ls",
           R"([{"tabs":[{"windows":[{"id":8,"cwd":"/a b"},{"id":9,"cwd":"/a b-old"}]}]}])");
    // The pid match fails (status 1 for every focus-window), so the listed
    // window's focus fails too: false.
    EXPECT_FALSE(run(KittyStrategy(), session("/a b", std::nullopt, env, 812)));
    // The order shows the fallback: first the process, then the listing, then window 8, whose
    // folder is exactly "/a b".
    EXPECT_EQ(log(), (std::vector<std::string>{"@ --to unix:/tmp/k focus-window --match pid:812",
                                               "@ --to unix:/tmp/k ls",
                                               "@ --to unix:/tmp/k focus-window --match id:8"}));
    EXPECT_TRUE(activated.empty());

    // The scripts only append, so the old log has to go before the next run can be compared by
    // itself.
    std::filesystem::remove(folder / "log");
    answer("_---to-focus-window", "", 0);
    // Without a process identifier the strategy starts at the listing. Focusing now succeeds, so
    // the application is activated as well.
    EXPECT_TRUE(run(KittyStrategy(), session("/a b", std::nullopt, env)));
    EXPECT_EQ(log(), (std::vector<std::string>{"@ --to unix:/tmp/k ls",
                                               "@ --to unix:/tmp/k focus-window --match id:8"}));
    EXPECT_EQ(activated, std::vector{500});
}

TEST_F(TerminalFocusTest, KittyWithItsWindowIdentifierMakesOneExactCall) {
    writeTool("kitty");
    struct Case {
        const char* name;
        const char* windowID;
        int status;
        bool landed;
        std::vector<std::string> calls;
    };
    // An identifier made of digits is final: success or failure, one call is made and nothing else
    // is tried. Text such as "7 or title:x" would widen the match expression, so it is not passed
    // on and the process is used instead.
    for (const Case& c : std::vector<Case>{
             {"the window kitty named",
              "7",
              0,
              true,
              {"@ --to unix:/tmp/k focus-window --match id:7"}},
             {"a window that is gone: no guess after it",
              "7",
              1,
              false,
              {"@ --to unix:/tmp/k focus-window --match id:7"}},
             {"not a number: the process and folder as before",
              "7 or title:x",
              0,
              true,
              {"@ --to unix:/tmp/k focus-window --match pid:812"}},
         }) {
        std::filesystem::remove(folder / "log");
        // The log, the activations and the answer are all reset, because the cases share one
        // fixture and would otherwise see each other's traces.
        activated.clear();
        answer("_---to-focus-window", "", c.status);
        const std::map<std::string, std::string> env{{"KITTY_LISTEN_ON", "unix:/tmp/k"},
                                                     {"KITTY_WINDOW_ID", c.windowID}};
        EXPECT_EQ(run(KittyStrategy(), session("/a b", std::nullopt, env, 812)), c.landed)
            << c.name;
        EXPECT_EQ(log(), c.calls) << c.name;
        EXPECT_EQ(activated, c.landed ? std::vector{500} : std::vector<int>{}) << c.name;
    }
}

TEST_F(TerminalFocusTest, KittyWithoutAListeningAddressOrFolderRunsNothing) {
    writeTool("kitten");
    // The first session has no address to talk to. The second has one, but with no process and an
    // unknown folder there is nothing to match, so not even the listing is requested.
    EXPECT_FALSE(run(KittyStrategy(), session("/a")));
    EXPECT_FALSE(
        run(KittyStrategy(), session("unknown", std::nullopt, {{"KITTY_LISTEN_ON", "unix:/k"}})));
    EXPECT_TRUE(log().empty());
}

// The link comes from the session's environment, so it is opened only if it is a valid URL with
// one of Warp's two schemes. A file or web link from there is refused.
TEST_F(TerminalFocusTest, WarpOpensOnlyItsOwnSchemes) {
    struct Case {
        const char* url;
        bool opens;
    } cases[] = {
        {"warp://session/abc", true},  {"warpdev://session/abc", true},
        {"file:///tmp/run.sh", false}, {"https://example.com", false},
        {"warp://has space", false},   {"not a url", false},
    };
    for (const auto& c : cases) {
        // The workspace is shared by the cases, so the count below would include earlier links
        // without this.
        workspace->opened.clear();
        EXPECT_EQ(run(WarpStrategy(), session("/a", std::nullopt, {{"WARP_FOCUS_URL", c.url}})),
                  c.opens)
            << c.url;
        EXPECT_EQ(workspace->opened.size(), c.opens ? 1u : 0u) << c.url;
    }
    // A session without the variable has no link to open, and the run reports failure.
    EXPECT_FALSE(run(WarpStrategy(), session("/a")));
}

// Alacritty is driven through the accessibility tree instead of a tool. The script says which
// windows an application has and which one has the focus, and the tree records the actions
// performed on them.
class AlacrittyTest : public TerminalFocusTest {
  protected:
    // The test keeps its own pointer to the installed tree so that it can change the script in the
    // middle of a run and read the actions afterwards.
    std::shared_ptr<brimlatch::testing::ScriptedAccessibilityTree> tree;

    void play(nlohmann::json script) {
        tree = std::make_shared<brimlatch::testing::ScriptedAccessibilityTree>(std::move(script));
        Accessibility::install(tree);
    }
    // The installed tree is shared by the whole process, so it is taken out again before another
    // test can meet it.
    void TearDown() override { Accessibility::install(nullptr); }

    /// Runs the strategy, letting the raised window take the focus when
    /// `focuses` is set.
    bool runFocusing(const Session& s, int pid, std::optional<std::string> focuses) {
        std::optional<bool> result;
        RunningApplication app;
        app.pid = pid;
        AlacrittyStrategy strategy;
        auto handle =
            startMainTask(strategy.focus(s, app, tools), [&](bool landed) { result = landed; });
        // This carries the strategy through its raise up to the point where it waits for the
        // window to settle. The focus is changed only then, as a window manager would do after a
        // raise, and the advance below ends the wait so that the strategy reads the new focus.
        actor.runPending();
        if (focuses)
            tree->script()["applications"][std::to_string(pid)]["AXFocusedWindow"] = *focuses;
        actor.advance(AlacrittyStrategy::settle);
        EXPECT_TRUE(result.has_value());
        return result.value_or(false);
    }
};

// The folder's last part, "api", is looked for in the titles without regard to letter case, so
// "~/API: zsh" is the one match. The focus starts at c and moves to b, so the landing is confirmed
// by the change and not by the starting state.
TEST_F(AlacrittyTest, RaisesTheOneWindowNamingTheFolderAndConfirmsTheFocus) {
    play({{"trusted", true},
          {"applications", {{"601", {{"AXWindows", {"a", "b", "c"}}, {"AXFocusedWindow", "c"}}}}},
          {"elements",
           {{"a", {{"AXTitle", "vim"}}},
            {"b", {{"AXTitle", "~/API: zsh"}}},
            {"c", {{"AXTitle", "notes"}}}}}});
    EXPECT_TRUE(runFocusing(session("/home/u/api"), 601, "b"));
    EXPECT_EQ(tree->actions(), std::vector<std::string>{"b:AXRaise"});
}

TEST_F(AlacrittyTest, DeclinesAmbiguousTitlesAndIgnoredRaises) {
    // Both titles of application 602 contain "api", so neither is raised. Application 603 has a
    // single window, but the focus stays on another element.
    play({{"trusted", true},
          {"applications",
           {{"602", {{"AXWindows", {"a", "b"}}, {"AXFocusedWindow", "a"}}},
            {"603", {{"AXWindows", {"only"}}, {"AXFocusedWindow", "other"}}}}},
          {"elements",
           {{"a", {{"AXTitle", "api"}}},
            {"b", {{"AXTitle", "api-old"}}},
            {"only", {{"AXTitle", "x"}}}}}});
    EXPECT_FALSE(runFocusing(session("/home/u/api"), 602, std::nullopt));
    EXPECT_TRUE(tree->actions().empty());
    // The single window is raised without looking at its title, but a raise
    // that leaves the focus elsewhere is no landing.
    EXPECT_FALSE(runFocusing(session("/home/u/api"), 603, std::nullopt));
    // The list holds only the raise from the second run, which again shows that the ambiguous
    // first run touched no window.
    EXPECT_EQ(tree->actions(), std::vector<std::string>{"only:AXRaise"});
}

}  // namespace
