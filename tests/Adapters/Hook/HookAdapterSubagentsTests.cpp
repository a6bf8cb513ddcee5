// Subagent runs on the card: their steps, and the quiet retirement of runs
// not heard from since a turn boundary.
#include "Core/Runtime/CurrentDate.hpp"
#include "tests/Adapters/Hook/HookAdapterWorld.hpp"

namespace brimlatch::testing {
namespace {

using namespace std::chrono_literals;
using Name = HookEvent::Name;

// A turn boundary such as a stop, an interrupt or a new prompt arms one sweep if the card lists
// runs. When the sweep comes due it removes the runs not heard from since that boundary. Tests
// open a turn with startTurn, add runs with startSubagent, and let step speak for a run.
class HookAdapterSubagentsTest : public HookAdapterWorld {
  protected:
    void startSubagent(HookAdapter& hooks, const std::string& agentID, const std::string& type) {
        HookEvent made = event(Name::subagentStart);
        made.agentID = agentID;
        made.agentType = type;
        hooks.apply(made);
    }
    // The agentID is what makes this a run's step and not the main agent's. Grep stands in for a
    // plain tool, one that asks the user nothing.
    static HookEvent step(const std::string& agentID, std::optional<std::string> activity,
                          Name name = Name::preToolUse) {
        HookEvent made = event(name);
        made.agentID = agentID;
        made.toolName = "Grep";
        made.activity = std::move(activity);
        return made;
    }
    std::vector<std::string> running() const {
        std::vector<std::string> ids;
        for (const SubagentRun& run : stored().runningSubagents) {
            ids.push_back(run.id);
        }
        return ids;
    }
    // Points into the card's own list, so the result holds only until that list changes; tests ask
    // again after each event. Null means the run is not listed.
    const SubagentRun* run(const std::string& agentID) const {
        for (const SubagentRun& listed : stored().runningSubagents) {
            if (listed.id == agentID) {
                return &listed;
            }
        }
        return nullptr;
    }
    void startTurn(HookAdapter& hooks) {
        HookEvent prompt = event(Name::userPromptSubmit);
        prompt.prompt = "Review the change";
        hooks.apply(prompt);
    }
};

TEST_F(HookAdapterSubagentsTest, TheRunHeardFromAfterTheStopSurvivesAndTheSilentOneIsRetired) {
    auto hooks = claude();
    startTurn(*hooks);
    startSubagent(*hooks, "agent-a", "Explore");
    startSubagent(*hooks, "agent-b", "Review");
    // Sets the count straight on the card, so a retirement wrongly counted as done would show up
    // as 3.
    store->send(CardEvent::touched(), "claude:s-1", true, currentDate(),
                [](Session& session) { session.subagentsDone = 2; });
    HookEvent stop = event(Name::stop);
    stop.lastAssistantMessage = "Waiting on the reviewers.";
    hooks->apply(stop);

    actor.advance(5s);
    hooks->apply(step("agent-a", "Searching for callers"));
    ASSERT_TRUE(run("agent-a"));
    EXPECT_EQ(run("agent-a")->activity, "Searching for callers");
    // Noted after the stop, so that only an alert from the retirement itself could change it.
    const int alerts = store->alertRevision();
    // The stop was 5 s ago, so this reaches 14.999 s and the next millisecond makes it 15 s, when
    // the sweep comes due. The step moved agent-a's last sign of life past the stop but did not
    // put the sweep off.
    actor.advance(10s - 1ms);
    EXPECT_EQ(running(), (std::vector<std::string>{"agent-a", "agent-b"}));
    actor.advance(1ms);
    EXPECT_EQ(running(), std::vector<std::string>{"agent-a"});
    EXPECT_EQ(stored().subagentsDone, 2);  // retired, not counted as done
    EXPECT_EQ(store->alertRevision(), alerts);
    const auto& seen = hooks->state("claude:s-1").subagentSeenAt;
    EXPECT_TRUE(seen.contains("agent-a"));
    EXPECT_FALSE(seen.contains("agent-b"));
    // One boundary brings one sweep: it is not armed again, although agent-a is still listed.
    EXPECT_FALSE(hooks->state("claude:s-1").subagentSweep.isActive());
}

TEST_F(HookAdapterSubagentsTest, ALaterBoundaryReplacesThePendingSweep) {
    auto hooks = claude();
    startTurn(*hooks);
    startSubagent(*hooks, "agent-a", "Explore");
    hooks->apply(event(Name::stop));
    actor.advance(10s);
    // Counted from the stop, the first sweep would come at 15 s. This prompt at 10 s replaces it
    // with one due at 25 s. The last checks fall at 24.999 s and 25 s: agent-a, last heard before
    // the prompt, goes, while agent-b, started at 15 s, stays.
    startTurn(*hooks);  // the prompt's sweep counts from the prompt
    actor.advance(5s);
    startSubagent(*hooks, "agent-b", "Review");  // started after the boundary
    actor.advance(10s - 1ms);
    EXPECT_EQ(running(), (std::vector<std::string>{"agent-a", "agent-b"}));
    actor.advance(1ms);
    EXPECT_EQ(running(), std::vector<std::string>{"agent-b"});
}

TEST_F(HookAdapterSubagentsTest, ARunNeverHeardFromIsRetiredByTheFirstSweep) {
    auto hooks = claude();
    startTurn(*hooks);
    // A run the card lists without the adapter having heard it start.
    store->send(CardEvent::touched(), "claude:s-1", true, currentDate(), [](Session& session) {
        SubagentRun run;
        run.id = "agent-x";
        run.name = "Explore";
        run.startedAt = currentDate();
        session.runningSubagents.push_back(run);
    });
    hooks->apply(event(Name::interrupt));
    actor.advance(HookAdapter::subagentGrace);
    EXPECT_TRUE(running().empty());
}

// With an empty list the boundary arms nothing, so a run started afterwards outlives even twice
// the grace.
TEST_F(HookAdapterSubagentsTest, NoRunsAtTheBoundaryMeansNoSweep) {
    auto hooks = claude();
    startTurn(*hooks);
    hooks->apply(event(Name::stopFailure));
    EXPECT_FALSE(hooks->state("claude:s-1").subagentSweep.isActive());
    startSubagent(*hooks, "agent-a", "Explore");
    actor.advance(HookAdapter::subagentGrace * 2);
    EXPECT_EQ(running(), std::vector<std::string>{"agent-a"});
}

TEST_F(HookAdapterSubagentsTest, OnlyASubagentsPlainStepIsWrittenOnItsRun) {
    auto hooks = claude();
    startTurn(*hooks);
    startSubagent(*hooks, "agent-a", "Explore");
    const Date started = hooks->state("claude:s-1").subagentSeenAt.at("agent-a");
    // Moves the clock on, so that a step wrongly noted as a sign of life would differ from the
    // start time.
    actor.advance(3s);

    struct Case {
        std::string name;
        HookEvent event;
    };
    // The question is known by its tool detail, as its tool name is still Grep; the plan below is
    // known by its tool name alone.
    HookEvent question = step("agent-a", "Asking");
    question.tool = ToolDetail(ToolDetail::Question{
        AgentInquiry{{AgentQuestion{"Which module?", {}, std::nullopt, false}}, std::nullopt}});
    HookEvent plan = step("agent-a", "Planning");
    plan.toolName = "ExitPlanMode";
    const std::vector<Case> ignored = {
        {"a question", question},
        {"a plan review", plan},
        {"no activity", step("agent-a", std::nullopt)},
        {"an unlisted run", step("agent-z", "Reading")},
    };
    // An ignored step must leave both the run's activity and its last sign of life alone. The one
    // for agent-z must not create an entry either, which is checked after the loop.
    for (const auto& c : ignored) {
        hooks->apply(c.event);
        EXPECT_EQ(run("agent-a")->activity, std::nullopt) << c.name;
        EXPECT_EQ(hooks->state("claude:s-1").subagentSeenAt.at("agent-a"), started) << c.name;
    }
    EXPECT_FALSE(hooks->state("claude:s-1").subagentSeenAt.contains("agent-z"));

    // A copy, so the card as it was can be compared with the card after the step.
    const Session before = stored();
    hooks->apply(step("agent-a", "Read 3 files", Name::postToolUse));
    EXPECT_EQ(run("agent-a")->activity, "Read 3 files");
    EXPECT_GT(hooks->state("claude:s-1").subagentSeenAt.at("agent-a"), started);
    // The step is the run's, not the card's.
    EXPECT_EQ(stored().lastActivity, before.lastActivity);
    EXPECT_EQ(stored().status, before.status);
}

}  // namespace
}  // namespace brimlatch::testing
