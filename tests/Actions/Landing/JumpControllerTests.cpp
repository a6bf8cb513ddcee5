/*
 * Runs JumpController against fakes and compares the outcome of each jump with the exact failure
 * or landing expected. A test sets the host resolution, the scripted window tree and the answers
 * of the fake environment, then calls the fixture's jump, which drives the coroutine on a manual
 * clock until it delivers. The fakes record activations, opened links, multiplexer hops and
 * accessibility offers, so a test can also show what a jump left undone. The last test goes
 * through JumpController::jump instead, which adds the in-flight guard and the feedback notes.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Actions/Jump/JumpFeedback.hpp"
#include "Actions/Jump/JumpRuleStore.hpp"
#include "Actions/Landing/JumpController.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/ScriptedAccessibilityTree.hpp"

using namespace brimlatch;
using namespace std::chrono_literals;

namespace {

// Keeps links and paths in one list, in the order they came, and opens nothing on the real
// desktop.
class RecordingWorkspace : public DesktopWorkspace {
  public:
    std::vector<std::string> opened;
    void openURL(const std::string& url) override { opened.push_back(url); }
    void openPath(const std::string& path) override { opened.push_back(path); }
    void reveal(const std::string&) override {}
};

// These small coroutines take their value as a parameter, which is kept in the coroutine's own
// frame. A capturing lambda that was itself a coroutine would reach its captures through the
// lambda object, which might be gone when the task resumes.
MainTask<HostResolution> resolvedAs(HostResolution resolution) {
    co_return resolution;
}
MainTask<std::optional<DesktopHostJump::Plan>> noPlan() {
    co_return std::nullopt;
}
MainTask<std::optional<MultiplexerKind>> hopsAnswer(std::optional<MultiplexerKind> kind) {
    co_return kind;
}

JumpOutcome failedWith(JumpFailure::Case failure) {
    return {JumpFailure{std::move(failure)}};
}
const JumpOutcome landed{JumpOutcome::Focused{}};

// A desktop of fakes: one host application, a scripted window tree, a
// multiplexer layer that answers as told and a frontmost check that counts.
class JumpControllerTest : public ::testing::Test {
  protected:
    brimlatch::testing::ManualMainActor actor;
    UserDefaults defaults;
    std::shared_ptr<RecordingWorkspace> workspace = std::make_shared<RecordingWorkspace>();
    std::shared_ptr<JumpFeedback> feedback = std::make_shared<JumpFeedback>();
    std::shared_ptr<JumpRuleStore> rules = std::make_shared<JumpRuleStore>(defaults);
    std::shared_ptr<brimlatch::testing::ScriptedAccessibilityTree> tree;
    std::shared_ptr<JumpController::Environment> environment =
        std::make_shared<JumpController::Environment>();
    HostResolution resolution;
    // The multiplexer layer reported as failing; empty means that the layers were all focused.
    std::optional<MultiplexerKind> hopFailure;
    bool comesForward = true;
    int frontmostChecks = 0;
    std::vector<int> activations;
    std::vector<std::string> offers;
    std::vector<std::vector<MultiplexerHop>> focusedHops;

    void SetUp() override {
        trustedWindows(nlohmann::json::array());
        // The lambda reads resolution when it is called, so one test can change the host between
        // jumps without rebuilding the environment.
        environment->resolve = [this](Session) { return resolvedAs(resolution); };
        environment->plan = [](Session) { return noPlan(); };
        environment->activate = [this](const RunningApplication& app) {
            activations.push_back(app.pid);
        };
        environment->isFrontmost = [this](const RunningApplication&) {
            // Counts each question, whatever the answer, so that a test can tell how long the
            // controller kept polling.
            ++frontmostChecks;
            return comesForward;
        };
        environment->focusHops = [this](std::vector<MultiplexerHop> hops,
                                        std::optional<std::int64_t>, std::optional<std::string>) {
            focusedHops.push_back(hops);
            return hopsAnswer(hopFailure);
        };
        environment->applicationName = [](const RunningApplication& app) {
            return app.bundleIdentifier;
        };
        environment->workspace = workspace;
        environment->rules = rules;
        environment->tools.folders = {"/nonexistent"};
        environment->tools.workspace = workspace;
        environment->tools.activate = [](const RunningApplication&) {};
        environment->feedback = feedback;
        environment->offerAccessibility = [this](const Session& s) { offers.push_back(s.id); };
    }
    // The installed tree is global to the process; without this it would stay in place for the
    // next test.
    void TearDown() override { Accessibility::install(nullptr); }

    // Puts the windows under process 700, the same pid hostedBy gives the host; if the two
    // differed, the jump would find no windows. Each call installs a fresh tree, so actions
    // recorded by an earlier one no longer show in tree->actions().
    void trustedWindows(nlohmann::json windows, nlohmann::json elements = nlohmann::json::object(),
                        bool trusted = true) {
        tree = std::make_shared<brimlatch::testing::ScriptedAccessibilityTree>(
            nlohmann::json{{"trusted", trusted},
                           {"applications", {{"700", {{"AXWindows", windows}}}}},
                           {"elements", elements}});
        Accessibility::install(tree);
    }

    void hostedBy(std::optional<std::string> bundleID, std::vector<MultiplexerHop> hops = {}) {
        TerminalHost host;
        host.app.pid = 700;
        host.app.bundleIdentifier = bundleID;
        host.hops = std::move(hops);
        // Differs from the session's own folder, /home/u/api, so a window title with "api" in it
        // can match only through the session.
        host.surface.cwd = "/home/u/client";
        resolution = HostResolution::host(host);
    }

    // Runs one focus to its end. Each round finishes background work and then moves the clock 100
    // ms, so at most 100 rounds give the controller 10 s of manual time for its polls.
    JumpOutcome jump(const Session& session) {
        std::optional<JumpOutcome> outcome;
        auto handle = startMainTask(JumpController::focus(session, environment),
                                    [&](JumpOutcome result) { outcome = result; });
        for (int i = 0; i < 100 && !outcome; ++i) {
            actor.drainBackground();
            actor.advance(100ms);
        }
        EXPECT_TRUE(outcome.has_value());
        // EXPECT_TRUE does not leave the function, so a jump that never finished still needs a
        // value to return here.
        return outcome.value_or(failedWith(JumpFailure::NoTerminalAttached{}));
    }
};

// The last part of the default folder, "api", is what the title tests below look for in window
// names.
Session session(std::string id = "claude:s1", std::string cwd = "/home/u/api") {
    Session made;
    made.id = std::move(id);
    made.cwd = std::move(cwd);
    made.terminal.tty = "pts/4";
    made.terminal.ownerPID = 4242;
    return made;
}

MultiplexerHop tmuxHop() {
    MultiplexerHop hop;
    hop.pane.kind = MultiplexerKind::tmux;
    hop.pane.paneID = "%2";
    hop.client.pid = 90;
    return hop;
}

TEST_F(JumpControllerTest, SessionsWithoutAHostFailWithTheirReason) {
    // Only the id differs from an ordinary session, so the "remote:" prefix alone leads to this
    // failure.
    auto remote = session("remote:abc");
    EXPECT_EQ(jump(remote), failedWith(JumpFailure::RunsOnAnotherMachine{"the other machine"}));

    resolution = HostResolution::unresolved();
    // An empty application name counts as no name: the answer is that no terminal is attached, not
    // that a terminal called "" has quit.
    auto emptyName = session();
    emptyName.terminal.appName = "";
    EXPECT_EQ(jump(emptyName), failedWith(JumpFailure::NoTerminalAttached{}));
    auto quit = session();
    quit.terminal.appName = "kitty";
    EXPECT_EQ(jump(quit), failedWith(JumpFailure::TerminalQuit{"kitty"}));
    // Still carries the name "kitty", yet a shared server pid without an owner pid gives the
    // server failure instead of TerminalQuit.
    auto shared = quit;
    shared.terminal.ownerPID.reset();
    shared.terminal.sharedServerPID = 12;
    EXPECT_EQ(jump(shared), failedWith(JumpFailure::ServerClientUnknown{}));

    MultiplexerPane core;
    core.kind = MultiplexerKind::herdrCore;
    resolution = HostResolution::unattached(core);
    EXPECT_EQ(jump(session()), failedWith(JumpFailure::NotShownInHerdr{std::nullopt}));
    // The same unattached state reads differently by kind: a herdrCore pane is reported as not
    // shown in Herdr, a tmux pane as having no terminal.
    resolution = HostResolution::unattached(tmuxHop().pane);
    EXPECT_EQ(jump(session()), failedWith(JumpFailure::NoTerminalAttached{}));
    resolution = HostResolution::notAnswering(tmuxHop().pane);
    EXPECT_EQ(jump(session()),
              failedWith(JumpFailure::MultiplexerNotAnswering{MultiplexerKind::tmux}));
    EXPECT_TRUE(activations.empty());
}

TEST_F(JumpControllerTest, ACustomRuleWinsWithoutAccessibilityButNeverForHerdr) {
    // Access is off for the whole test, so the first landing can't have come from the window tree.
    trustedWindows(nlohmann::json::array(), nlohmann::json::object(), false);
    rules->add(JumpRule{
        .bundleID = "xterm", .urlTemplate = "myterm://focus?tty={tty}", .isEnabled = true});
    rules->add(
        JumpRule{.bundleID = "dev.herdr.app", .urlTemplate = "herdr://x", .isEnabled = true});
    // The rule says "xterm" and the host "XTerm": the match ignores case. The {tty} placeholder
    // becomes the session's "pts/4", with its slash left as it is.
    hostedBy("XTerm");
    EXPECT_EQ(jump(session()), landed);
    EXPECT_EQ(workspace->opened, std::vector<std::string>{"myterm://focus?tty=pts/4"});

    // This host has an enabled rule of its own, and still no second link is opened.
    hostedBy("dev.herdr.app");
    EXPECT_EQ(jump(session()), failedWith(JumpFailure::SurfaceNotFound{"dev.herdr.app"}));
    EXPECT_EQ(workspace->opened.size(), 1u);

    // Without a rule an untrusted desktop asks for access.
    hostedBy("Konsole");
    EXPECT_EQ(jump(session()), failedWith(JumpFailure::NeedsAccessibility{"Konsole"}));
}

MainTask<bool> answered(bool opens) {
    co_return opens;
}

TEST_F(JumpControllerTest, ARuleWhoseLinkNothingOpensIsReportedNotLanded) {
    trustedWindows(nlohmann::json::array(), nlohmann::json::object(), false);
    rules->add(JumpRule{
        .bundleID = "xterm", .urlTemplate = "myterm://focus?tty={tty}", .isEnabled = true});
    hostedBy("XTerm");
    std::vector<std::string> asked;
    bool opens = false;
    // Receives the bare scheme, "myterm", without the colon or the rest of the link. It captures
    // locals by reference, so no jump may run with this environment after the test body ends.
    environment->opensScheme = [&](std::string scheme) {
        asked.push_back(scheme);
        return answered(opens);
    };
    EXPECT_EQ(jump(session()), failedWith(JumpFailure::NoApplicationForLink{"myterm"}));
    // The scheme is asked about before the link is handed over, so a refusal leaves nothing
    // opened.
    EXPECT_TRUE(workspace->opened.empty());
    EXPECT_EQ(asked, std::vector<std::string>{"myterm"});
    EXPECT_EQ(JumpFailure{JumpFailure::NoApplicationForLink{"myterm"}}.message(),
              "No application opens myterm: links");

    opens = true;
    EXPECT_EQ(jump(session()), landed);
    EXPECT_EQ(workspace->opened, std::vector<std::string>{"myterm://focus?tty=pts/4"});
}

// One window whose tab bar of two tabs nothing chose from: the window being
// in front says nothing about the session's tab.
TEST_F(JumpControllerTest, AReadTabBarWithNoTabChosenIsAFailureNotALanding) {
    hostedBy("Gnome-terminal");
    // Neither "bash" nor "vim" names the session's folder "api", so there is no ground for
    // choosing a tab, even though t1 is marked as the current one.
    trustedWindows({"only"},
                   {{"only", {{"AXRole", "AXWindow"}, {"AXChildren", {"bar"}}}},
                    {"bar", {{"AXRole", "AXTabGroup"}, {"AXChildren", {"t1", "t2"}}}},
                    {"t1", {{"AXSubrole", "AXTabButton"}, {"AXTitle", "bash"}, {"AXValue", true}}},
                    {"t2", {{"AXSubrole", "AXTabButton"}, {"AXTitle", "vim"}}}});
    EXPECT_EQ(jump(session()), failedWith(JumpFailure::SurfaceNotFound{"Gnome-terminal"}));
    EXPECT_TRUE(tree->actions().empty());

    // Edits the installed tree in place. With one tab left there is nothing to choose between, and
    // the window alone decides.
    tree->script()["elements"]["bar"]["AXChildren"] = {"t1"};
    EXPECT_EQ(jump(session()), landed) << "a single tab is the window";
}

TEST_F(JumpControllerTest, WindowLevelLandingNeverGuessesBetweenWindows) {
    hostedBy("XTerm");
    trustedWindows(nlohmann::json::array());
    EXPECT_EQ(jump(session()), failedWith(JumpFailure::SurfaceNotFound{"XTerm"}));
    // A lone window is accepted even though its title, "elsewhere", doesn't name the session; with
    // two windows a title has to decide.
    trustedWindows({"only"}, {{"only", {{"AXRole", "AXWindow"}, {"AXTitle", "elsewhere"}}}});
    EXPECT_EQ(jump(session()), landed);

    trustedWindows({"a", "b"}, {{"a", {{"AXRole", "AXWindow"}, {"AXTitle", "vim"}}},
                                {"b", {{"AXRole", "AXWindow"}, {"AXTitle", "mail"}}}});
    EXPECT_EQ(jump(session()), failedWith(JumpFailure::SurfaceNotFound{"XTerm"}));
    EXPECT_TRUE(tree->actions().empty());
}

TEST_F(JumpControllerTest, RaisesTheOneWindowNamingTheSessionAndConfirmsItsFocus) {
    hostedBy("XTerm");
    // "u@h: ~/api" is the one title containing the session's folder, so window b is raised and a
    // is left alone.
    trustedWindows({"a", "b"}, {{"a", {{"AXRole", "AXWindow"}, {"AXTitle", "vim"}}},
                                {"b", {{"AXRole", "AXWindow"}, {"AXTitle", "u@h: ~/api"}}}});
    tree->script()["applications"]["700"]["AXFocusedWindow"] = "b";
    EXPECT_EQ(jump(session()), landed);
    EXPECT_EQ(tree->actions(), std::vector<std::string>{"b:AXRaise"});

    // The script keeps a as the focused window whatever is raised. The jump reads the focus back
    // and fails, since a raise request alone proves nothing.
    tree->script()["applications"]["700"]["AXFocusedWindow"] = "a";
    EXPECT_EQ(jump(session()), failedWith(JumpFailure::SurfaceNotFound{"XTerm"}));
}

TEST_F(JumpControllerTest, AMultiplexedLandingNeverTriesTitles) {
    hostedBy("XTerm", {tmuxHop()});
    // Window a is titled "api" and would match if titles were tried. Behind a multiplexer the
    // title is not used, so two windows stay undecided and neither is raised.
    trustedWindows({"a", "b"}, {{"a", {{"AXRole", "AXWindow"}, {"AXTitle", "api"}}},
                                {"b", {{"AXRole", "AXWindow"}, {"AXTitle", "other"}}}});
    EXPECT_EQ(jump(session()), failedWith(JumpFailure::SurfaceNotFound{"XTerm"}));
    EXPECT_TRUE(tree->actions().empty());
    // The layers were focused once, even though no window could be chosen.
    ASSERT_EQ(focusedHops.size(), 1u);

    // A landing that succeeds while the pane was not shown is no landing.
    trustedWindows({"only"}, {{"only", {{"AXRole", "AXWindow"}, {"AXTitle", "x"}}}});
    // The same lone window lands two lines later once the hop failure is cleared, so the pane
    // alone causes this failure.
    hopFailure = MultiplexerKind::tmux;
    EXPECT_EQ(jump(session()),
              failedWith(JumpFailure::PaneNotFound{"XTerm", MultiplexerKind::tmux}));
    hopFailure.reset();
    EXPECT_EQ(jump(session()), landed);
}

TEST_F(JumpControllerTest, AnApplicationThatStaysBehindFailsAfterFifteenPolls) {
    hostedBy("XTerm");
    comesForward = false;
    EXPECT_EQ(jump(session()), failedWith(JumpFailure::DidNotActivate{"XTerm"}));
    // One look at the frontmost application more than the number of polls, all of them after a
    // single activation: the controller waits and does not activate again.
    EXPECT_EQ(frontmostChecks, JumpController::activationPolls + 1);
    EXPECT_EQ(activations, std::vector{700});
}

TEST_F(JumpControllerTest, TheLabelIsTheApplicationsNameElseTheBindingsElseTheTerminal) {
    RunningApplication app;
    app.bundleIdentifier = "XTerm";
    environment->applicationName = [](const RunningApplication& a) -> std::optional<std::string> {
        return a.bundleIdentifier ? std::optional<std::string>("X Terminal") : std::nullopt;
    };
    auto s = session();
    EXPECT_EQ(JumpController::appLabel(app, s, *environment), "X Terminal");
    // Without a bundle identifier the lookup gives no name, and the session's own appName is used,
    // even when it is empty. Only a missing appName leads to the general "The terminal".
    app.bundleIdentifier.reset();
    s.terminal.appName = "";
    EXPECT_EQ(JumpController::appLabel(app, s, *environment), "");
    s.terminal.appName.reset();
    EXPECT_EQ(JumpController::appLabel(app, s, *environment), "The terminal");
}

TEST_F(JumpControllerTest, OneJumpPerSessionAndItsOutcomeHandled) {
    hostedBy("XTerm");
    trustedWindows({"only"}, {{"only", {{"AXRole", "AXWindow"}, {"AXTitle", "x"}}}});
    // Holds the first jump in its polling, which is what makes the second call meet a session
    // already in flight.
    comesForward = false;
    feedback->report(JumpFailure{JumpFailure::NoTerminalAttached{}}, "claude:s1");
    auto route = [this](Session s) { return JumpController::focus(std::move(s), environment); };
    EXPECT_TRUE(JumpController::jump(session(), environment, route));
    EXPECT_FALSE(JumpController::jump(session(), environment, route));
    EXPECT_TRUE(JumpController::isInFlight("claude:s1"));
    // Half a second is too short for the polls to run out. Once the application comes forward, the
    // next 200 ms include a poll that sees it and ends the jump.
    actor.advance(500ms);
    comesForward = true;
    actor.advance(200ms);
    EXPECT_FALSE(JumpController::isInFlight("claude:s1"));
    EXPECT_EQ(activations.size(), 1u);
    // The landing removed the note reported before the jump.
    EXPECT_EQ(feedback->failure("claude:s1"), std::nullopt);

    // Needing access offers the ask and leaves an earlier note.
    feedback->report(JumpFailure{JumpFailure::NoTerminalAttached{}}, "claude:s1");
    trustedWindows({"only"}, nlohmann::json::object(), false);
    // Accepted again, because the finished jump released the session's id.
    EXPECT_TRUE(JumpController::jump(session(), environment, route));
    actor.advance(100ms);
    EXPECT_EQ(offers, std::vector<std::string>{"claude:s1"});
    EXPECT_TRUE(feedback->failure("claude:s1").has_value());
}

}  // namespace
