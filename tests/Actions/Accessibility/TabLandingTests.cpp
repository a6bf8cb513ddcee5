// Landing on a session's tab or window through a recorded Accessibility
// tree: the tab bar search, the title and folder landings with their
// confirmations on the virtual clock, and the pure rules behind them.
#include "Actions/Accessibility/TabLanding.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "Core/Session/Session.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/ScriptedAccessibilityTree.hpp"

namespace brimlatch {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::ScriptedAccessibilityTree;
namespace Jump = JumpController;

// The script files its application under this id and `app` carries the same one; the two must
// agree or no window is found.
constexpr std::int32_t terminalPID = 4242;

// A tab's folder is not an attribute of the tab element: it goes into the script as what the
// window shows once that tab is pressed.
struct Tab {
    std::string title;
    std::string path;
};

/// One terminal window "w" whose tab bar lies `depth` levels below it; a
/// pressed tab becomes the selected one and the window shows its folder.
json terminalWindow(const std::vector<Tab>& tabs, int selected, int depth = 2) {
    // `selected` must be a valid index into `tabs`, because it also picks the folder the window
    // shows at the start.
    json elements;
    std::vector<std::string> tabNames;
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        // The names t0, t1 and so on are fixed by position, and cases use them to change a single
        // tab afterwards.
        std::string name = "t" + std::to_string(i);
        tabNames.push_back(name);
        elements[name] = {
            {"AXRole", "AXRadioButton"},
            {"AXSubrole", "AXTabButton"},
            {"AXTitle", tabs[i].title},
            {"AXValue", static_cast<int>(i) == selected},
            {"press", {{"select", true}, {"set", {{"w", {{"AXDocument", tabs[i].path}}}}}}}};
    }
    elements["bar"] = {{"AXRole", "AXTabGroup"}, {"AXChildren", tabNames}};
    std::string below = "bar";
    // Wraps the bar from the inside out. Depth 4 runs for levels 3, 2 and 1 and gives w, level1,
    // level2, level3, bar; depth 1 skips the loop and puts the bar directly below the window.
    for (int level = depth - 1; level > 0; --level) {
        std::string name = "level" + std::to_string(level);
        elements[name] = {{"AXRole", "AXGroup"}, {"AXChildren", {"decoy" + name, below}}};
        // The decoy comes before the real branch, so a search that follows only the first child
        // never reaches the bar.
        elements["decoy" + name] = {{"AXRole", "AXButton"}};
        below = name;
    }
    elements["w"] = {{"AXRole", "AXWindow"},
                     {"AXTitle", "terminal"},
                     {"AXChildren", {below}},
                     {"AXDocument", tabs[static_cast<std::size_t>(selected)].path}};
    return {{"applications", {{std::to_string(terminalPID), {{"AXWindows", {"w"}}}}}},
            {"elements", elements}};
}

class TabLandingTest : public ::testing::Test {
  protected:
    // Each call installs a new tree with an empty list of actions, so `presses()` counts from the
    // latest `use` on. A case must call it before it asks for windows or tabs.
    void use(json script) {
        tree = std::make_shared<ScriptedAccessibilityTree>(std::move(script));
        Accessibility::install(tree);
    }
    void TearDown() override { Accessibility::install(nullptr); }

    // Reads the selection through the rules under test. It gives nothing both when no tab is
    // selected and when no tab bar is found, so a case that expects a number checks both at once.
    std::optional<int> selectedTab() {
        auto tabs = Jump::frontTabs(app);
        for (std::size_t i = 0; tabs && i < tabs->size(); ++i) {
            if (Jump::isSelectedTab((*tabs)[i])) {
                return static_cast<int>(i);
            }
        }
        return std::nullopt;
    }
    // Counts each recorded action, raises included, so it stands for presses only where no window
    // gets raised.
    std::size_t presses() const { return tree->actions().size(); }

    /// Runs a landing to its end on the virtual clock.
    std::optional<bool> land(MainTask<bool> task, Duration limit = 10s) {
        // Stays empty if the landing has not ended within `limit` of virtual time, which keeps a
        // landing that hangs apart from one that ends with false.
        std::optional<bool> result;
        auto handle = startMainTask(std::move(task), [&result](bool landed) { result = landed; });
        actor.runPending();
        // Steps of 10 ms are finer than the 30 ms between confirmations, and the clock stops as
        // soon as there is a result.
        for (Duration waited{}; !result && waited < limit; waited += 10ms) {
            actor.advance(10ms);
        }
        return result;
    }
    std::optional<bool> byTitle(const Session& session) {
        return land(Jump::focusTabByTitle(session, app));
    }
    std::optional<bool> byFolder(const std::string& cwd) {
        return land(Jump::focusSurfaceByCwd(app, cwd));
    }

    testing::ManualMainActor actor;
    std::shared_ptr<ScriptedAccessibilityTree> tree;
    RunningApplication app{terminalPID, "gnome-terminal-server", "Terminal",
                           RunningApplication::ActivationPolicy::regular};
};

TEST_F(TabLandingTest, theTabBarIsSearchedFourLevelsDownAndNoDeeper) {
    // 4 is the last depth that is found and 5 the first that is missed; 1 is a bar directly below
    // the window.
    for (int depth : {1, 4, 5}) {
        use(terminalWindow({{"a", "/a"}, {"b", "/b"}}, 0, depth));
        auto tabs = Jump::frontTabs(app);
        if (depth <= 4) {
            ASSERT_TRUE(tabs) << depth;
            EXPECT_EQ(tabs->size(), 2u);
        } else {
            EXPECT_FALSE(tabs) << depth;
        }
    }
}

TEST_F(TabLandingTest, windowsAreTheElementsWhoseRoleIsWindowInOrder) {
    // The sheet comes first in the list and must be dropped without changing the order of the two
    // windows behind it.
    use({{"applications", {{std::to_string(terminalPID), {{"AXWindows", {"s", "w1", "w2"}}}}}},
         {"elements",
          {{"s", {{"AXRole", "AXSheet"}}},
           {"w1", {{"AXRole", "AXWindow"}}},
           {"w2", {{"AXRole", "AXWindow"}}}}}});
    auto windows = Jump::axWindows(app);
    ASSERT_TRUE(windows);
    EXPECT_EQ(*windows, (std::vector<AXElement>{{terminalPID, "w1"}, {terminalPID, "w2"}}));
    // Without trust the answer is no list at all, which a caller can tell from an application that
    // has no windows.
    tree->script()["trusted"] = false;
    EXPECT_FALSE(Jump::axWindows(app));
}

TEST_F(TabLandingTest, landingByTitle) {
    Session session;
    // The first eight characters after the colon, 0f3a9b2c, are the key that the second and third
    // case put into one tab's title.
    session.id = "claude:0f3a9b2c-4d5e-6f70-8192-a3b4c5d6e7f8";
    session.cwd = "/home/me/api";
    struct Case {
        std::string name;
        std::optional<std::string> aiTitle;
        std::vector<Tab> tabs;
        int selected;
        std::optional<int> lands;  // the tab selected afterwards, nothing for false
        std::size_t presses;
    };
    // The title is tried first and the session key second. "main" occurs in both titles of the
    // third case and so decides nothing, but 0f3a9b2c occurs only in tab 0, which gets the press.
    // " ab " has two characters once trimmed and is not used at all, while the three of "api" are
    // enough. The tab already selected counts as landed without a press.
    std::vector<Case> cases = {
        {"unique title", "API main", {{"web tab", "/w"}, {"api main", "/a"}}, 0, 1, 1},
        {"two-character title skipped, key decides",
         " ab ",
         {{"ab one", "/1"}, {"✳ 0f3a9b2c", "/2"}, {"ab two", "/3"}},
         0,
         1,
         1},
        {"title in two tabs, key decides",
         "main",
         {{"main 0f3a9b2c", "/1"}, {"main other", "/2"}},
         1,
         0,
         1},
        {"already selected: no press", "api", {{"web", "/w"}, {"api", "/a"}}, 1, 1, 0},
        {"nothing matches", "zzz", {{"web", "/w"}, {"api", "/a"}}, 0, std::nullopt, 0},
        {"a single tab is no tab bar", "api", {{"api", "/a"}}, 0, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        use(terminalWindow(c.tabs, c.selected));
        session.aiTitle = c.aiTitle;
        auto landed = byTitle(session);
        ASSERT_TRUE(landed);
        EXPECT_EQ(*landed, c.lands.has_value());
        // The selection is compared only after a landing; for the failures the count of 0 presses
        // already shows that nothing was switched.
        if (c.lands) {
            EXPECT_EQ(selectedTab(), c.lands);
        }
        EXPECT_EQ(presses(), c.presses);
    }
}

// The session's tab in a window behind the front one: that window is
// raised, then its tab pressed.
TEST_F(TabLandingTest, landingByTitleLooksInEveryWindow) {
    // Both windows have a tab bar and w1 is in front. Raising w2 writes to the application's own
    // entry, `app:4242`, and makes w2 the focused window, which is how the landing can see that
    // the raise worked.
    json script = {
        {"applications",
         {{std::to_string(terminalPID), {{"AXWindows", {"w1", "w2"}}, {"AXFocusedWindow", "w1"}}}}},
        {"elements",
         {{"w1", {{"AXRole", "AXWindow"}, {"AXChildren", {"bar1"}}}},
          {"bar1", {{"AXRole", "AXTabGroup"}, {"AXChildren", {"a", "b"}}}},
          {"w2",
           {{"AXRole", "AXWindow"},
            {"AXChildren", {"bar2"}},
            {"raise",
             {{"set", {{"app:" + std::to_string(terminalPID), {{"AXFocusedWindow", "w2"}}}}}}}}},
          {"bar2", {{"AXRole", "AXTabGroup"}, {"AXChildren", {"c", "d"}}}}}}};
    // Each window has a selected tab of its own, a and c. The wanted tab d is neither in the front
    // window nor selected in its own, so it takes both a raise and a press.
    for (auto [name, title, selected] :
         {std::tuple{"a", "web", true}, std::tuple{"b", "docs", false},
          std::tuple{"c", "shell", true}, std::tuple{"d", "api main", false}}) {
        script["elements"][name] = {{"AXSubrole", "AXTabButton"},
                                    {"AXTitle", title},
                                    {"AXValue", selected},
                                    {"press", {{"select", true}}}};
    }
    Session session;
    session.id = "claude:x";
    session.aiTitle = "api main";
    // `use` takes the script by value, so the local copy stays whole and the later steps change
    // only a few entries of it.
    use(script);
    EXPECT_EQ(byTitle(session), true);
    // The order matters: the press may come only once the window is in front.
    EXPECT_EQ(tree->actions(), (std::vector<std::string>{"w2:AXRaise", "d:AXPress"}));

    // A window that will not come forward gets no press.
    script["elements"]["w2"]["raise"] = {{"ignored", true}};
    use(script);
    EXPECT_EQ(byTitle(session), false);
    // The raise was tried, but w1 stayed the focused window, so the landing stops there.
    EXPECT_EQ(tree->actions(), std::vector<std::string>{"w2:AXRaise"});

    // One tab in each window still tells the windows apart.
    script["elements"]["bar1"]["AXChildren"] = {"a"};
    script["elements"]["bar2"]["AXChildren"] = {"d"};
    script["elements"]["w2"]["raise"] = {
        {"set", {{"app:" + std::to_string(terminalPID), {{"AXFocusedWindow", "w2"}}}}}};
    // d is now the selected tab of w2, so the raise alone completes the landing and no press
    // follows.
    script["elements"]["d"]["AXValue"] = true;
    use(script);
    EXPECT_EQ(byTitle(session), true);
    EXPECT_EQ(tree->actions(), std::vector<std::string>{"w2:AXRaise"});
}

// Without a folder in any window the walk could compare nothing: no tab is
// pressed at all.
TEST_F(TabLandingTest, aFolderWalkNeedsAWindowThatShowsAFolder) {
    json script = terminalWindow({{"a", "/x"}, {"b", "/home/me/proj"}, {"c", "/z"}}, 0);
    // The window's folder goes, and so does what each press would have set below. Tab 1 carries
    // the wanted folder in the helper's input, but no element shows it any more.
    script["elements"]["w"].erase("AXDocument");
    for (const char* tab : {"t0", "t1", "t2"}) {
        script["elements"][tab]["press"].erase("set");
    }
    use(script);
    EXPECT_EQ(byFolder("/home/me/proj"), false);
    EXPECT_EQ(presses(), 0u);
    EXPECT_EQ(selectedTab(), 0);
}

TEST_F(TabLandingTest, anIgnoredPressFailsAfterTwelveConfirmations) {
    auto script = terminalWindow({{"web", "/w"}, {"api main", "/a"}}, 0);
    script["elements"]["t1"]["press"] = {{"ignored", true}};
    use(script);
    Session session;
    session.id = "claude:x";
    session.aiTitle = "api main";
    // The landing is started by hand here, because `byTitle` would run it to its end and hide the
    // moment at which it gives up.
    std::optional<bool> result;
    auto handle =
        startMainTask(Jump::focusTabByTitle(session, app), [&](bool landed) { result = landed; });
    actor.runPending();
    // Eleven waits of 30 ms make 330 ms, with the landing still open; the twelfth, at 360 ms, ends
    // it with false.
    actor.advance(11 * 30ms);
    EXPECT_FALSE(result) << "still confirming after eleven attempts";
    actor.advance(30ms);
    ASSERT_TRUE(result);
    EXPECT_FALSE(*result);
}

TEST_F(TabLandingTest, aSlowTabIsConfirmedWhenItSwitches) {
    auto script = terminalWindow({{"web", "/w"}, {"api main", "/a"}}, 0);
    // The switch comes late but before the twelve confirmations are used up, so the first ones
    // still see the old tab and must not end the landing.
    script["elements"]["t1"]["press"]["delay"] = 100;
    use(script);
    Session session;
    session.id = "claude:x";
    session.aiTitle = "api main";
    EXPECT_EQ(byTitle(session), true);
}

TEST_F(TabLandingTest, folderScores) {
    struct Case {
        std::optional<std::string> surface;
        std::string cwd;
        std::optional<std::int64_t> score;
    };
    // Where one path contains the other, the score is the number of components they share:
    // /Users/me shares 2 with /Users/me/proj, a subfolder of the project shares all 3, and the
    // root shares 0. Siblings such as /Users/other get no score although they share a parent.
    // Extra slashes do not count, letter case does, and the folder "unknown" scores against
    // nothing, not even the root.
    std::vector<Case> cases = {
        {"/Users/me/proj/", "/Users/me/proj", Jump::exactMatchScore},
        {"//Users/me//proj", "/Users/me/proj", Jump::exactMatchScore},
        {"/Users/me", "/Users/me/proj", 2},
        {"/Users/me/proj/src", "/Users/me/proj", 3},
        {"/", "/Users/me/proj", 0},
        {"/Users/other", "/Users/me/proj", std::nullopt},
        {"/users/me/proj", "/Users/me/proj", std::nullopt},
        {std::nullopt, "/Users/me/proj", std::nullopt},
        {"/", "unknown", std::nullopt},
        {"/home/unknown", "unknown", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Jump::cwdMatchScore(c.surface, c.cwd), c.score)
            << c.surface.value_or("nil") << " for " << c.cwd;
    }
}

TEST_F(TabLandingTest, choosingATab) {
    using Scores = std::vector<std::optional<std::int64_t>>;
    // The highest score wins, here 3 at index 1, and a tab without a score is never chosen.
    EXPECT_EQ(Jump::chooseTab(Scores{2, 3, std::nullopt}, 0), 1);
    EXPECT_EQ(Jump::chooseTab(Scores{3, 3, 3}, 2), 2) << "ties keep the starting tab";
    EXPECT_EQ(Jump::chooseTab(Scores{3, std::nullopt, 3}, 1), 0) << "then the lowest index";
    EXPECT_EQ(Jump::chooseTab(Scores{std::nullopt, std::nullopt}, 0), std::nullopt);
    // A starting index of 7 is outside the two tabs and must not be used as an index; the best
    // score still decides.
    EXPECT_EQ(Jump::chooseTab(Scores{1, 2}, 7), 1);
}

TEST_F(TabLandingTest, landingByFolderOverTabs) {
    struct Case {
        std::string name;
        std::vector<Tab> tabs;
        int selected;
        bool landed;
        int selectedAfter;
    };
    // The window shows only the selected tab's folder, so the landing has to press tabs to compare
    // them. In the first case it starts at /elsewhere, which scores nothing, finds 2 for /home/me
    // and 3 for /home/me/proj/src, and ends on tab 2. A root folder scores 0, which is too little
    // to land on.
    std::vector<Case> cases = {
        {"subfolder beats parent",
         {{"a", "/home/me"}, {"b", "/elsewhere"}, {"c", "/home/me/proj/src"}},
         1,
         true,
         2},
        {"exact match ends the walk",
         {{"a", "/x"}, {"b", "/home/me/proj"}, {"c", "/y"}},
         0,
         true,
         1},
        {"the starting tab already shows it", {{"a", "/x"}, {"b", "/home/me/proj"}}, 1, true, 1},
        {"nothing scores: the starting tab again",
         {{"a", "/x"}, {"b", "/y"}, {"c", "/z"}},
         1,
         false,
         1},
        {"the root tells nothing", {{"a", "/"}, {"b", "/y"}}, 1, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        use(terminalWindow(c.tabs, c.selected));
        EXPECT_EQ(byFolder("/home/me/proj"), c.landed);
        // The selection is checked after failures too: a walk that finds nothing must leave the
        // user on the tab it started from.
        EXPECT_EQ(selectedTab(), c.selectedAfter);
    }
}

TEST_F(TabLandingTest, landingByFolderOverWindows) {
    // These windows have no tab bar, so the choice rests on the folder each of them shows. w1
    // starts in front, and raising w2 makes it the focused window.
    auto windows = [](const std::string& first, const std::string& second) {
        return json{
            {"applications",
             {{std::to_string(terminalPID),
               {{"AXWindows", {"w1", "w2"}}, {"AXFocusedWindow", "w1"}}}}},
            {"elements",
             {{"w1", {{"AXRole", "AXWindow"}, {"AXDocument", first}}},
              {"w2",
               {{"AXRole", "AXWindow"},
                {"AXDocument", second},
                {"raise",
                 {{"set",
                   {{"app:" + std::to_string(terminalPID), {{"AXFocusedWindow", "w2"}}}}}}}}}}}};
    };
    // A tie between windows fails without a raise, while a tie between tabs is settled by the
    // starting tab.
    use(windows("/home/me", "/home/me"));
    EXPECT_EQ(byFolder("/home/me/proj"), false) << "two windows scoring 2";
    EXPECT_TRUE(tree->actions().empty());

    // The root scores 0 and /srv nothing, so no window relates closely enough to be raised.
    use(windows("/", "/srv"));
    EXPECT_EQ(byFolder("/home/me/proj"), false) << "only the root relates";
    EXPECT_TRUE(tree->actions().empty());

    // /home scores 1 and the exact folder beats it, so w2 comes forward.
    use(windows("/home", "/home/me/proj"));
    EXPECT_EQ(byFolder("/home/me/proj"), true);
    EXPECT_EQ(tree->actions(), std::vector<std::string>{"w2:AXRaise"});

    auto ignored = windows("/home", "/home/me/proj");
    ignored["elements"]["w2"]["raise"] = {{"ignored", true}};
    use(ignored);
    EXPECT_EQ(byFolder("/home/me/proj"), false) << "raised but never in front";
}

TEST_F(TabLandingTest, documentPaths) {
    struct Case {
        json document;
        std::optional<std::string> path;
    };
    // The object form holds a URL: a file URL loses its percent codes and its trailing slash, and
    // any other scheme gives no path. A plain string is turned into a path only if it is a file
    // URL and is otherwise passed on as it stands, even a web address. A number gives nothing.
    std::vector<Case> cases = {
        {{{"url", "file:///home/me/my%20proj/"}}, "/home/me/my proj"},
        {{{"url", "https://example.org/x"}}, std::nullopt},
        {"file:///home/me", "/home/me"},
        {"https://example.org/x", "https://example.org/x"},
        {"/plain/path", "/plain/path"},
        {42, std::nullopt},
    };
    for (const Case& c : cases) {
        // The script needs no application entry, because the element is asked directly and not
        // found through a window list.
        use({{"elements", {{"w", {{"AXDocument", c.document}}}}}});
        EXPECT_EQ(Jump::documentPath({terminalPID, "w"}), c.path) << c.document.dump();
    }
}

TEST_F(TabLandingTest, uniqueWindowByTitle) {
    // Window c has no title at all and must count as no match.
    use({{"elements",
          {{"a", {{"AXTitle", "api — Claude"}}},
           {"b", {{"AXTitle", "web — claude"}}},
           {"c", json::object()}}}});
    std::vector<AXElement> windows{{1, "a"}, {1, "b"}, {1, "c"}};
    // The texts are tried in order and the first that fits exactly one window decides, whatever
    // its letter case. "API" fits only a. "claude" fits a and b, so after the failing "zzz" it
    // leaves no answer, whereas "Web" in its place finds b.
    EXPECT_EQ(Jump::uniqueWindowMatch(windows, {"API", "claude"}), (AXElement{1, "a"}));
    EXPECT_EQ(Jump::uniqueWindowMatch(windows, {"zzz", "claude"}), std::nullopt);
    EXPECT_EQ(Jump::uniqueWindowMatch(windows, {"zzz", "Web"}), (AXElement{1, "b"}));
    EXPECT_EQ(Jump::uniqueWindowMatch(windows, {}), std::nullopt);
}

TEST(TabLandingRules, sessionIdentifierKeys) {
    // The key is taken from what follows the last colon, or from the whole id if there is none.
    // "abc-def" is too short for a key and ":::" leaves nothing to take one from.
    EXPECT_EQ(Jump::sessionIDKey("claude:0f3a9b2c-4d5e-6f70"), "0f3a9b2c");
    EXPECT_EQ(Jump::sessionIDKey("0f3a9b2c-4d5e"), "0f3a9b2c");
    EXPECT_EQ(Jump::sessionIDKey("codex:abc-def"), std::nullopt);
    EXPECT_EQ(Jump::sessionIDKey("a:b:12345678"), "12345678");
    EXPECT_EQ(Jump::sessionIDKey(":::"), std::nullopt);
}

TEST(TabLandingRules, titleMatchesNeedOneTab) {
    // The tab without a title keeps its place in the list, so the returned index still fits the
    // tab bar.
    std::vector<std::optional<std::string>> titles{"API main", std::nullopt, "api tests", "web"};
    EXPECT_EQ(Jump::uniqueTitleMatch(titles, "  main "), 0);
    EXPECT_EQ(Jump::uniqueTitleMatch(titles, "api"), std::nullopt);
    // Only "web" contains "we", but two characters are too few to be trusted as a title.
    EXPECT_EQ(Jump::uniqueTitleMatch(titles, "we"), std::nullopt);
    EXPECT_EQ(Jump::uniqueTitleMatch(titles, "xyz"), std::nullopt);
}

TEST(TabLandingRules, terminalScriptEscapesTheDeviceName) {
    // The name holds a quote and a backslash. Unescaped, the quote would end the string inside the
    // script early.
    std::string script = Jump::terminalTabSelectScript("a\"b\\c");
    EXPECT_NE(script.find(R"("/dev/a\"b\\c")"), std::string::npos) << script;
    EXPECT_EQ(Jump::selectedTerminalTabTTY(), std::nullopt);
}

}  // namespace
}  // namespace brimlatch
