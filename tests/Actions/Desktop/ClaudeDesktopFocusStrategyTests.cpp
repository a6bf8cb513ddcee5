// Landing in Claude's desktop app on recorded trees played by a scripted
// Accessibility tree, on the virtual clock: the bounded searches, the Code
// mode switch, and the row press with its confirmation.
#include "Actions/Desktop/ClaudeDesktopFocusStrategy.hpp"

#include <gtest/gtest.h>

#include "Actions/Desktop/ClaudeDesktopAX.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/ScriptedAccessibilityTree.hpp"

namespace brimlatch {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::ScriptedAccessibilityTree;

constexpr std::int32_t claudePID = 5150;

/// Claude's window: a sidebar with the Code button and two rows in project
/// "api", and a main pane showing "Write docs".
json claudeWindow() {
    // The second button is what marks a row: its description carries the title after "More options
    // for". The first button is the one that gets pressed, and its id lets tests refer to it.
    auto row = [](const std::string& title, const std::string& id) {
        return json{{"AXRole", "AXGroup"},
                    {"children",
                     {{{"id", id}, {"AXRole", "AXButton"}, {"AXTitle", title}},
                      {{"AXRole", "AXButton"}, {"AXDescription", "More options for " + title}}}}};
    };
    // The "api" button stands in the same group as the rows and serves as their project header. It
    // has no menu button beside it, so it is not read as a row itself.
    json sidebar = {{"id", "sidebar"},
                    {"AXRole", "AXGroup"},
                    {"AXDescription", "Sidebar"},
                    {"children",
                     {{{"id", "code"},
                       {"AXRole", "AXRadioButton"},
                       {"AXDescription", "Code mode"},
                       {"AXValue", 1}},
                      {{"AXRole", "AXGroup"},
                       {"children",
                        {{{"AXRole", "AXButton"}, {"AXTitle", "api"}},
                         row("Fix the login bug", "fixRow"),
                         row("Write docs", "docsRow")}}}}}};
    // The pop-up button supplies the open conversation's project, and the text's description
    // supplies its title once ", rename session" is cut off.
    json pane = {{"AXRole", "AXGroup"},
                 {"children",
                  {{{"AXRole", "AXPopUpButton"}, {"AXTitle", "api"}},
                   {{"AXRole", "AXGroup"},
                    {"children",
                     {{{"id", "title"},
                       {"AXRole", "AXStaticText"},
                       {"AXDescription", "Write docs, rename session"}}}}}}}};
    json script = {{"applications", {{std::to_string(claudePID), {{"AXWindows", {"window"}}}}}}};
    ScriptedAccessibilityTree::addTree(
        script, {{"id", "window"}, {"AXRole", "AXWindow"}, {"children", {sidebar, pane}}});
    // Pressing a row shows its conversation.
    script["elements"]["fixRow"]["press"] = {
        {"set", {{"title", {{"AXDescription", "Fix the login bug, rename session"}}}}}};
    return script;
}

class ClaudeDesktopLandingTest : public ::testing::Test {
  protected:
    // Replaces the tree for code that reads through the static Accessibility entry point. Call it
    // before element(), pressed() or start(), since the fixture has no tree until then.
    void use(json script) {
        tree = std::make_shared<ScriptedAccessibilityTree>(std::move(script));
        Accessibility::install(tree);
    }
    // The installed tree is shared by the whole process, so it would otherwise still be there for
    // the next test.
    void TearDown() override { Accessibility::install(nullptr); }

    // Gives a reference into the live script, so a test can change an element after use(). A
    // misspelt name adds a new empty element instead of failing, because that is how json's
    // operator[] works on a missing key.
    json& element(const std::string& name) { return tree->script()["elements"][name]; }
    bool pressed(const std::string& name) const {
        const auto& actions = tree->actions();
        return std::find(actions.begin(), actions.end(), name + ":AXPress") != actions.end();
    }
    /// Starts a landing; `outcome` is set once it ends.
    void start(Session session) {
        // The strategy is a local that ends with this function, while the landing may go on
        // polling. The task can therefore depend only on data it holds itself. No record title is
        // given, so the session's own title and folder are all there is to choose a row by.
        ClaudeDesktopFocusStrategy strategy{{"com.anthropic.claudefordesktop"}, std::nullopt};
        running = startMainTask(strategy.land(std::move(session), app),
                                [this](JumpOutcome ended) { outcome = ended; });
        // Runs what is ready without moving the clock. Landings that need no wait have set
        // `outcome` by the time start() returns; the others end as the test advances time.
        actor.runPending();
    }
    Session session(std::optional<std::string> aiTitle) {
        Session made;
        made.id = "claude:6a1b";
        made.cwd = "/home/me/api";
        made.aiTitle = std::move(aiTitle);
        return made;
    }
    // The default matches an app without a localized name, which is how `app` starts out.
    static JumpOutcome notFound(const std::string& name = "Claude") {
        return {JumpFailure{JumpFailure::SurfaceNotFound{name}}};
    }
    static JumpOutcome focused() { return {JumpOutcome::Focused{}}; }

    testing::ManualMainActor actor;
    std::shared_ptr<ScriptedAccessibilityTree> tree;
    RunningApplication app{claudePID, "com.anthropic.claudefordesktop", std::nullopt,
                           RunningApplication::ActivationPolicy::regular};
    std::optional<JumpOutcome> outcome;
    // Held by the fixture so that the handle outlives start(), as the landing may still be waiting
    // then.
    MainTaskHandle running;
};

TEST_F(ClaudeDesktopLandingTest, readsRowsAndTheOpenConversation) {
    use(claudeWindow());
    auto sidebar = ClaudeDesktopAX::sidebar({claudePID, "window"});
    ASSERT_TRUE(sidebar);
    auto rows = ClaudeDesktopAX::sessionRows(*sidebar);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].row, (ClaudeDesktopSidebarRow{"Fix the login bug", "api"}));
    EXPECT_EQ(rows[0].element, (AXElement{claudePID, "fixRow"}));
    EXPECT_EQ(ClaudeDesktopAX::openConversation(claudePID),
              (ClaudeDesktopOpenConversation{"Write docs", "api"}));
}

TEST_F(ClaudeDesktopLandingTest, searchesStopAtDepthFortyAndFourThousandElements) {
    auto deepSidebar = [](int depth) {
        json node = {{"AXRole", "AXGroup"}, {"AXDescription", "Sidebar"}};
        // Each turn adds one parent, so the sidebar ends up exactly `depth` levels below the node
        // named "root". It is found 40 levels down and missed at 41.
        for (int i = 0; i < depth; ++i) {
            node = {{"AXRole", "AXGroup"}, {"children", {node}}};
        }
        node["id"] = "root";
        json script;
        ScriptedAccessibilityTree::addTree(script, node);
        return script;
    };
    for (int depth : {40, 41}) {
        use(deepSidebar(depth));
        EXPECT_EQ(ClaudeDesktopAX::sidebar({claudePID, "root"}).has_value(), depth == 40) << depth;
    }
    // A wide tree: the sidebar as the 3999th element in search order is
    // found, as the 4000th it is not.
    for (int position : {3999, 4000}) {
        json children = json::array();
        // The root counts as the first element, so the fillers take places 2 to position - 1. For
        // 3999 that makes 3997 fillers with the sidebar right after them. The fillers have no
        // children, so walking by depth or by breadth gives the same order.
        for (int i = 2; i < position; ++i) {
            children.push_back({{"AXRole", "AXStaticText"}});
        }
        children.push_back({{"AXRole", "AXGroup"}, {"AXDescription", "Sidebar"}});
        json script;
        ScriptedAccessibilityTree::addTree(
            script, {{"id", "root"}, {"AXRole", "AXWindow"}, {"children", children}});
        use(script);
        EXPECT_EQ(ClaudeDesktopAX::sidebar({claudePID, "root"}).has_value(), position == 3999)
            << position;
    }
}

TEST_F(ClaudeDesktopLandingTest, aSlowTreeIsGivenUpAfterOneSecond) {
    use(claudeWindow());
    tree->setCallCost(10ms, actor);
    EXPECT_FALSE(ClaudeDesktopAX::sessionRows({claudePID, "sidebar"}).empty())
        << "a tree read within the second";
    // At this cost ten calls use up the whole second. The row search then returns nothing at all
    // instead of the rows it had reached, and the single-element search below ends the same way.
    tree->setCallCost(100ms, actor);
    EXPECT_TRUE(ClaudeDesktopAX::sessionRows({claudePID, "sidebar"}).empty());
    EXPECT_FALSE(ClaudeDesktopAX::firstElement(
        {claudePID, "window"}, false, [](const AXElement& e) { return e.reference == "title"; }));
}

TEST_F(ClaudeDesktopLandingTest, pressesTheRowAndWaitsForThePane) {
    use(claudeWindow());
    start(session("Fix the login bug"));
    // The press has been made, but the pane is first checked for the new title 100 ms later.
    EXPECT_FALSE(outcome);
    actor.advance(100ms);
    EXPECT_EQ(outcome, focused());
    EXPECT_TRUE(pressed("fixRow"));
    EXPECT_FALSE(pressed("code")) << "Code mode was already on";
}

TEST_F(ClaudeDesktopLandingTest, theOpenConversationLandsWithoutAPress) {
    use(claudeWindow());
    start(session("Write docs"));
    // The pane already shows "Write docs", so the landing succeeds before the clock moves, and the
    // empty action list proves that nothing was pressed.
    EXPECT_EQ(outcome, focused());
    EXPECT_TRUE(tree->actions().empty());
}

TEST_F(ClaudeDesktopLandingTest, aRefusedPressFailsAtOnce) {
    use(claudeWindow());
    element("fixRow")["press"] = {{"error", -25200}};
    start(session("Fix the login bug"));
    EXPECT_EQ(outcome, notFound()) << "no polling after an error";
}

TEST_F(ClaudeDesktopLandingTest, aPaneThatNeverSwitchesFailsAfterFortyPolls) {
    use(claudeWindow());
    // Unlike an error, an ignored press gives the landing no reason to stop, so it keeps checking
    // the pane every 100 ms. After 3900 ms one check remains, and the fortieth at 4000 ms ends it.
    element("fixRow")["press"] = {{"ignored", true}};
    // With a localized name set, the failure carries that name in place of the plain "Claude".
    app.localizedName = "Claude Desktop";
    start(session("Fix the login bug"));
    actor.advance(3900ms);
    EXPECT_FALSE(outcome);
    actor.advance(100ms);
    EXPECT_EQ(outcome, notFound("Claude Desktop"));
}

TEST_F(ClaudeDesktopLandingTest, codeModeIsSwitchedOnFirst) {
    auto script = claudeWindow();
    script["elements"]["code"]["AXValue"] = 0;
    // The button reads as selected only 250 ms after its press. The check at 200 ms still sees it
    // off, the one at 300 ms sees it on and presses the row, and the pane is confirmed at 400 ms.
    script["elements"]["code"]["press"] = {{"set", {{"code", {{"AXValue", 1}}}}}, {"delay", 250}};
    use(script);
    start(session("Fix the login bug"));
    actor.advance(200ms);
    EXPECT_TRUE(pressed("code"));
    EXPECT_FALSE(pressed("fixRow"));
    actor.advance(100ms);
    EXPECT_TRUE(pressed("fixRow")) << "the row once the Code button read as selected";
    actor.advance(100ms);
    EXPECT_EQ(outcome, focused());
}

TEST_F(ClaudeDesktopLandingTest, failuresBeforeAnyPress) {
    auto noSidebar = claudeWindow();
    // The sidebar is recognised by its description, so renaming it hides it although its rows are
    // still in the tree.
    noSidebar["elements"]["sidebar"]["AXDescription"] = "Navigation";
    use(noSidebar);
    start(session("Fix the login bug"));
    actor.advance(900ms);
    EXPECT_FALSE(outcome) << "the sidebar is looked for about a second";
    actor.advance(100ms);
    EXPECT_EQ(outcome, notFound());

    // Cleared before each new landing, or the checks could pass on the result of the one before.
    outcome.reset();
    use(claudeWindow());
    // No row has this title, and the folder "api" can't settle it either, since both rows belong
    // to that project.
    start(session("Nothing like it"));
    EXPECT_EQ(outcome, notFound()) << "no row chosen";

    outcome.reset();
    auto untrusted = claudeWindow();
    // A missing Accessibility permission gets its own failure, and at once: the clock isn't
    // advanced before the check.
    untrusted["trusted"] = false;
    use(untrusted);
    start(session("Fix the login bug"));
    EXPECT_EQ(outcome, (JumpOutcome{JumpFailure{JumpFailure::NeedsAccessibility{"Claude"}}}));
}

}  // namespace
}  // namespace brimlatch
