/*
 * Runs the hook adapter against a real session store kept in a temporary folder. The tests cover
 * how events create, move, end and reopen cards, which runs get no card, how held requests are let
 * go, and how the application behind a terminal is found. Most build an adapter for one engine,
 * apply made-up events and read the card back under the engine's name and the session id, as in
 * "claude:s-1". Adapters in one test share the store and the hand-driven clock, so two engines can
 * be compared side by side.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Adapters/Engines/ClaudeEngineProfile.hpp"
#include "Adapters/Engines/CodexEngineProfile.hpp"
#include "Adapters/Hook/HookAdapter.hpp"
#include "Core/Agents/AgentCatalog.hpp"
#include "Core/Runtime/CurrentDate.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

using Name = HookEvent::Name;
using testing::ManualMainActor;

class HookAdapterTest : public ::testing::Test {
  protected:
    // Members are built in this order and destroyed in reverse. The store takes its file paths
    // from folder, so folder has to stand before it.
    ManualMainActor actor;
    testing::TempHome home;
    testing::TempFolder folder;
    UserDefaults defaults;
    SessionStore store{folder / "sessions.json",
                       std::make_shared<SilenceRuleStore>(folder / "silence-rules.json")};
    std::shared_ptr<FixedRunningApplications> applications =
        std::make_shared<FixedRunningApplications>();

    // The adapter works on the fixture's store and settings, so it must not outlive the test. The
    // kind picks the registered engine and the profile its behaviour; the two are passed
    // separately and have to match.
    std::unique_ptr<HookAdapter> adapter(std::shared_ptr<const EngineProfile> profile,
                                         AgentKind kind) {
        return std::make_unique<HookAdapter>(store, AgentRegistry::engine(kind), std::move(profile),
                                             defaults, applications);
    }
    std::unique_ptr<HookAdapter> claude() {
        return adapter(std::make_shared<ClaudeEngineProfile>(), AgentKind::claudeCode);
    }
    std::unique_ptr<HookAdapter> codex() {
        return adapter(std::make_shared<CodexEngineProfile>(), AgentKind::codex);
    }

    // The terminal pts/4 and the owner 4242 are the values the tests expect back from the card.
    // Passing nullopt as cwd makes an event that names no folder.
    static HookEvent event(Name name, const std::string& session = "s-1",
                           std::optional<std::string> cwd = "/work/app") {
        HookEvent made;
        made.name = name;
        made.sessionID = session;
        made.cwd = std::move(cwd);
        made.tty = "pts/4";
        made.ttyOwnerPID = 4242;
        return made;
    }

    // Returns null when there is no card. The pointer leads into the store's own map and is void
    // once that card is removed, so tests look it up anew for each check.
    const Session* stored(const std::string& id) const {
        auto found = store.sessions().find(id);
        return found == store.sessions().end() ? nullptr : &found->second;
    }
};

TEST_F(HookAdapterTest, TheFirstEventCreatesTheCardAndAFolderlessOneIsUnknown) {
    auto hooks = claude();
    hooks->apply(event(Name::userPromptSubmit, "s-1"));
    hooks->apply(event(Name::userPromptSubmit, "s-2", std::nullopt));
    ASSERT_TRUE(stored("claude:s-1"));
    EXPECT_EQ(stored("claude:s-1")->cwd, "/work/app");
    EXPECT_EQ(stored("claude:s-1")->terminal.tty, "pts/4");
    EXPECT_EQ(stored("claude:s-1")->terminal.ownerPID, 4242);
    EXPECT_EQ(stored("claude:s-1")->agent, AgentKind::claudeCode);
    ASSERT_TRUE(stored("claude:s-2"));
    EXPECT_EQ(stored("claude:s-2")->cwd, "unknown");
}

TEST_F(HookAdapterTest, OnlyTheMainAgentsNonToolEventsMoveTheFolder) {
    auto hooks = claude();
    hooks->apply(event(Name::userPromptSubmit));
    // A tool may run in a subfolder without the session having moved, so the card keeps /work/app.
    hooks->apply(event(Name::preToolUse, "s-1", "/work/app/sub"));
    EXPECT_EQ(stored("claude:s-1")->cwd, "/work/app");
    HookEvent subagent = event(Name::stop, "s-1", "/elsewhere");
    // The agentID is what matters here: a stop from the main agent does move the folder, as the
    // last step shows.
    subagent.agentID = "agent-7";
    hooks->apply(subagent);
    EXPECT_EQ(stored("claude:s-1")->cwd, "/work/app");
    hooks->apply(event(Name::stop, "s-1", "/work/app/sub"));
    EXPECT_EQ(stored("claude:s-1")->cwd, "/work/app/sub");
}

TEST_F(HookAdapterTest, AnEndedCardDropsLateEventsUntilTheSessionStartsAgain) {
    auto hooks = claude();
    hooks->apply(event(Name::userPromptSubmit));
    // Sent straight to the store and not through the adapter, which therefore has to judge later
    // events by the card's status.
    store.send(CardEvent::ended(), "claude:s-1", false, currentDate());
    ASSERT_TRUE(stored("claude:s-1")->status.is(SessionStatus::Case::ended));

    // The late event brings a new folder and a permission mode as well, to show that it is dropped
    // whole and not just kept from changing the status.
    HookEvent late = event(Name::postToolUse, "s-1", "/moved");
    late.permissionMode = "plan";
    hooks->apply(late);
    EXPECT_TRUE(stored("claude:s-1")->status.is(SessionStatus::Case::ended));
    EXPECT_EQ(stored("claude:s-1")->cwd, "/work/app");
    EXPECT_EQ(stored("claude:s-1")->permissionMode, std::nullopt);

    hooks->apply(event(Name::sessionStart, "s-1", "/work/again"));
    EXPECT_FALSE(stored("claude:s-1")->status.is(SessionStatus::Case::ended));
    EXPECT_EQ(stored("claude:s-1")->cwd, "/work/again");

    // Once the ended card is gone, a late event makes a new card.
    store.send(CardEvent::ended(), "claude:s-1", false, currentDate());
    store.remove("claude:s-1");
    hooks->apply(event(Name::postToolUse, "s-1"));
    ASSERT_TRUE(stored("claude:s-1"));
    EXPECT_FALSE(stored("claude:s-1")->status.is(SessionStatus::Case::ended));
}

// The flag is optional: true while the card waits, and empty, not false, once the wait is over.
TEST_F(HookAdapterTest, ASessionStartWaitsForFirstActivityUntilActivityOrTheGrace) {
    auto hooks = claude();
    hooks->apply(event(Name::sessionStart, "s-1"));
    EXPECT_EQ(stored("claude:s-1")->awaitsFirstActivity, true);
    // The end of a session is not activity, so the flag stays.
    hooks->apply(event(Name::sessionEnd, "s-1"));
    EXPECT_EQ(stored("claude:s-1")->awaitsFirstActivity, true);
    // Ended, the card takes activity only once it starts again.
    hooks->apply(event(Name::sessionStart, "s-1"));
    EXPECT_EQ(stored("claude:s-1")->awaitsFirstActivity, true);
    hooks->apply(event(Name::userPromptSubmit, "s-1"));
    EXPECT_EQ(stored("claude:s-1")->awaitsFirstActivity, std::nullopt);

    hooks->apply(event(Name::sessionStart, "s-2"));
    // One millisecond short of the grace the card still waits; the next millisecond ends the wait
    // without any event.
    actor.advance(HookAdapter::firstActivityGrace - std::chrono::milliseconds(1));
    EXPECT_EQ(stored("claude:s-2")->awaitsFirstActivity, true);
    actor.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(stored("claude:s-2")->awaitsFirstActivity, std::nullopt);

    // Engines that do not wait never set the flag.
    auto other = codex();
    other->apply(event(Name::sessionStart, "s-3"));
    EXPECT_EQ(stored("codex:s-3")->awaitsFirstActivity, std::nullopt);
}

TEST_F(HookAdapterTest, AnAutoPermissionModeIsRemembered) {
    auto hooks = claude();
    HookEvent first = event(Name::userPromptSubmit);
    first.permissionMode = "auto";
    hooks->apply(first);
    EXPECT_EQ(stored("claude:s-1")->autoModeSeen, true);
    // The current mode follows the latest event, while autoModeSeen stays set once "auto" has been
    // seen.
    HookEvent later = event(Name::preToolUse);
    later.permissionMode = "default";
    hooks->apply(later);
    EXPECT_EQ(stored("claude:s-1")->permissionMode, "default");
    EXPECT_EQ(stored("claude:s-1")->autoModeSeen, true);
}

// The two paths differ only in the file name, which has to match the session id. A refused path is
// not held against the session: the next event with the right name is taken.
TEST_F(HookAdapterTest, ATranscriptNamedAfterAnotherSessionIsIgnored) {
    auto hooks = claude();
    const std::string own = "0d5a3e2c-1111-4222-8333-444455556666";
    const std::string other = "9f9f9f9f-aaaa-4bbb-8ccc-dddddddddddd";
    HookEvent start = event(Name::userPromptSubmit, own);
    start.transcriptPath = "/home/u/.claude/projects/app/" + other + ".jsonl";
    hooks->apply(start);
    EXPECT_EQ(stored("claude:" + own)->transcriptPath, std::nullopt);
    start.transcriptPath = "/home/u/.claude/projects/app/" + own + ".jsonl";
    hooks->apply(start);
    EXPECT_EQ(stored("claude:" + own)->transcriptPath, start.transcriptPath);
}

TEST_F(HookAdapterTest, ARunInsideAnotherAgentGetsNoCardNowOrLater) {
    auto hooks = codex();
    // Of the ancestors 10, 20, 30 and 40 listed below, only 20 and 40 are agents. The owner comes
    // out as claude although codex stands earlier in the list: a codex run's own kind does not
    // count as another agent here.
    std::map<std::int64_t, std::string> agents{{20, "codex"}, {40, "claude"}};
    int asked = 0;
    hooks->agentOfProcess = [&](std::int64_t pid) -> std::optional<std::string> {
        ++asked;
        auto found = agents.find(pid);
        return found == agents.end() ? std::nullopt : std::optional(found->second);
    };
    HookEvent nested = event(Name::sessionStart, "inner");
    nested.ancestorPIDs = {10, 20, 30, 40};
    hooks->apply(nested);
    EXPECT_FALSE(stored("codex:inner"));
    EXPECT_EQ(hooks->nestedRuns().at("inner"), "claude");
    // The counter is noted before the same event is sent again. If it does not move, the second
    // answer came from memory and no process was looked at.
    int afterFirst = asked;
    hooks->apply(nested);
    EXPECT_FALSE(stored("codex:inner"));
    EXPECT_EQ(asked, afterFirst);  // decided once per session

    // A session that already has a card is never hidden afterwards.
    store.upsert(
        [] {
            Session made;
            made.id = "codex:shown";
            made.cwd = "/w";
            made.status = SessionStatus::idle();
            return made;
        }(),
        true, SessionStore::Admission::immediate);
    HookEvent shown = event(Name::userPromptSubmit, "shown");
    shown.ancestorPIDs = nested.ancestorPIDs;
    hooks->apply(shown);
    // The session is remembered with an empty owner. Had no entry been made, at would throw.
    EXPECT_EQ(hooks->nestedRuns().at("shown"), std::nullopt);

    // Engines that show nested runs never look.
    auto visible = claude();
    // Handing over the same callback lets the shared counter catch a look-up by this adapter too.
    visible->agentOfProcess = hooks->agentOfProcess;
    int before = asked;
    visible->apply(nested);
    EXPECT_TRUE(stored("claude:inner"));
    EXPECT_EQ(asked, before);
}

TEST_F(HookAdapterTest, TheNestedRunMemoryStartsAfreshPastItsLimit) {
    auto hooks = codex();
    // No process is an agent here, so no run has an owner. Each session is remembered all the
    // same, and that is what fills the memory.
    hooks->agentOfProcess = [](std::int64_t) { return std::nullopt; };
    for (int i = 0; i < 1025; ++i) {
        HookEvent made = event(Name::userPromptSubmit, "s" + std::to_string(i));
        EXPECT_FALSE(hooks->nestedRunOwner(made));
    }
    // The sessions s0 to s1024 are all kept, 1025 in number. The next new one finds the memory
    // past its limit, empties it and adds itself, which leaves 1.
    EXPECT_EQ(hooks->nestedRuns().size(), 1025u);
    EXPECT_FALSE(hooks->nestedRunOwner(event(Name::userPromptSubmit, "s-new")));
    EXPECT_EQ(hooks->nestedRuns().size(), 1u);
    EXPECT_TRUE(hooks->nestedRuns().contains("s-new"));
}

TEST_F(HookAdapterTest, ForgettingClosesTheStateAndLetsEveryHeldRequestGoOnce) {
    auto hooks = claude();
    hooks->forget("claude:none");  // a key without state: nothing happens
    EXPECT_TRUE(hooks->states().empty());

    std::vector<std::string> order;
    // Builds a request that logs both its answer and its closing, so the test can check their
    // order as well as their number. An answer without bytes is logged as ":empty".
    auto held = [&](const std::string& name) {
        auto decision = std::make_shared<PendingDecision>(
            event(Name::permissionRequest), currentDate(),
            [&order, name](std::optional<std::string> bytes) {
                order.push_back(name + (bytes ? ":bytes" : ":empty"));
            });
        decision->onClosed = [&order, name] { order.push_back(name + ":closed"); };
        return decision;
    };
    auto shown = held("shown");
    auto routing = held("routing");
    auto answered = held("answered");
    // This request is answered beforehand and the log is then cleared. Forgetting must therefore
    // add no line for it, since a request is answered only once.
    answered->resolve("{}");
    order.clear();

    HookSessionState& state = hooks->state("claude:s-1");
    state.decisions = {answered, shown};
    state.routing = {routing};
    state.countedSubagents.insert("agent-1");
    hooks->forget("claude:s-1");
    // Requests already shown go before those still being routed, and each one gets its empty
    // answer before it is closed.
    EXPECT_EQ(order, (std::vector<std::string>{"shown:empty", "shown:closed", "routing:empty",
                                               "routing:closed"}));
    // Asked through existingState, because state would make a fresh entry for the key and hide
    // whether the old one is gone.
    EXPECT_FALSE(hooks->existingState("claude:s-1"));

    // A later event starts from fresh state.
    EXPECT_TRUE(hooks->state("claude:s-1").countedSubagents.empty());
    EXPECT_FALSE(hooks->state("claude:s-1").serverClientCheckedAt);
}

TEST_F(HookAdapterTest, TheLivenessProbeNeverTakesAnImpossibleIdForALiveProcess) {
    auto hooks = claude();
    // The child ends at once with _exit, which skips the test program's own exit handlers. It is
    // then waited for, because an ended child keeps its pid until it is reaped and could still
    // pass for alive.
    pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    struct Case {
        std::int64_t pid;
        bool alive;
    };
    // For kill, 0 means the caller's own process group and a negative number a group or every
    // process, so such ids would seem alive if passed on unchecked. The last one, 2 to the power
    // of 40, does not fit a 32-bit pid: cut down to 32 bits it would become 0.
    const std::vector<Case> cases = {
        {::getpid(), true},
        {1, true},  // another user's process (or ours as root) still counts
        {child, false},
        {0, false},
        {-1, false},
        {-::getpid(), false},
        {std::int64_t{1} << 40, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hooks->processIsAlive(c.pid), c.alive) << c.pid;
    }
}

TEST_F(HookAdapterTest, TheTerminalApplicationIsFoundThroughTheDesktop) {
    using Policy = RunningApplication::ActivationPolicy;
    *applications = FixedRunningApplications({
        {9000077, "org.gnome.Terminal", "Terminal", Policy::regular},
        {9000088, "org.example.Helper", "Helper", Policy::accessory},
        {9000099, std::nullopt, "Unnamed", Policy::regular},
    });
    TerminalBinding noOwner;
    // The list is searched until an application fits: 9000005 is not known to the desktop, 9000099
    // has no identifier, 9000088 is only an accessory, and 9000077 is a regular application with a
    // name.
    HookAdapter::resolveTerminalApp(noOwner, {9000005, 9000099, 9000088, 9000077}, *applications);
    EXPECT_EQ(noOwner.ownerPID, 9000077);
    EXPECT_EQ(noOwner.appName, "Terminal");
    EXPECT_EQ(noOwner.bundleID, "org.gnome.Terminal");

    TerminalBinding background;
    background.appName = "Helper";
    background.bundleID = "org.example.Helper";
    // The binding comes in with the helper's name already filled in. With no regular application
    // to replace it, the old name and identifier have to be cleared and not left standing.
    HookAdapter::resolveTerminalApp(background, {9000088}, *applications);
    EXPECT_EQ(background.appName, std::nullopt);  // accessory only: dropped, not chosen
    EXPECT_EQ(background.ownerPID, std::nullopt);

    TerminalBinding owned;
    owned.ownerPID = ::getpid();
    HookAdapter::resolveTerminalApp(owned, {}, *applications);
    EXPECT_EQ(owned.appName, std::nullopt);  // no application holds this process
    // The list of ancestors passed in is empty, so a match can come only from climbing up from the
    // owner: this process is not listed as an application, its parent is.
    FixedRunningApplications parent(
        {{static_cast<int32_t>(::getppid()), "org.test.Runner", "Runner", Policy::regular}});
    HookAdapter::resolveTerminalApp(owned, {}, parent);
    // The application above the owner hosts it, named by its class: no
    // desktop entry names it, and its window's title never does.
    EXPECT_EQ(owned.appName, "org.test.Runner");
    EXPECT_EQ(owned.bundleID, "org.test.Runner");

    // Here the application is looked up by its identifier alone. An unknown identifier and a
    // missing one both give an empty binding.
    EXPECT_EQ(HookAdapter::hostBinding("org.gnome.Terminal", *applications).ownerPID, 9000077);
    EXPECT_EQ(HookAdapter::hostBinding("com.missing", *applications), TerminalBinding{});
    EXPECT_EQ(HookAdapter::hostBinding(std::nullopt, *applications), TerminalBinding{});

    // Without a desktop a binding keeps its terminal and process only.
    FixedRunningApplications none;
    TerminalBinding plain;
    plain.tty = "pts/2";
    plain.ownerPID = 4242;
    // Finding no application must not cost the binding its owner: 4242 came with the binding and
    // is kept.
    HookAdapter::resolveTerminalApp(plain, {1}, none);
    EXPECT_EQ(plain.appName, std::nullopt);
    EXPECT_EQ(plain.ownerPID, 4242);
}

TEST_F(HookAdapterTest, ACatalogueAgentsCardCarriesItsName) {
    // Takes the first entry, so the catalogue must hold at least one hook agent.
    auto spec = AgentCatalog::hookAgents().front();
    auto hooks = std::make_unique<HookAdapter>(
        store, spec.engine(), std::make_shared<ClaudeEngineProfile>(), defaults, applications);
    // The profile is Claude's but the engine comes from the catalogue entry. The card's key
    // therefore starts with that entry's namespace and not with "claude".
    HookEvent made = event(Name::userPromptSubmit);
    made.engine = spec.engineNamespace;
    hooks->apply(made);
    const Session* session = stored(spec.engineNamespace + ":s-1");
    ASSERT_TRUE(session);
    EXPECT_EQ(session->agent, AgentKind::hookAgent);
    EXPECT_EQ(session->detectedName, spec.displayName);
    // The pid is the terminal owner that the event brought; a key without a card gives no pid.
    EXPECT_EQ(hooks->agentPID(spec.engineNamespace + ":s-1"), 4242);
    EXPECT_EQ(hooks->agentPID("claude:none"), std::nullopt);
}

}  // namespace
}  // namespace brimlatch
