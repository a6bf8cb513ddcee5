#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Core/Coding/Coding.hpp"
#include "Core/Payload/TaskPlan.hpp"

namespace brimlatch {
namespace {

using nlohmann::json;
using Status = TaskPlan::Status;
using Step = TaskPlan::Step;
using Update = TaskPlan::Update;

// One-letter names keep the before and after lists in the tables below readable as rows of steps.
constexpr Status P = Status::pending;
constexpr Status I = Status::inProgress;
constexpr Status C = Status::completed;

// The input must be valid JSON, since json::parse throws on anything else; the cases here test
// wrong shapes, not broken text. Leaving out callID matters for TaskCreate, which gives no update
// without one.
std::optional<Update> parse(std::string_view tool, const char* input,
                            std::optional<std::string> callID = std::nullopt) {
    return Update::parse(tool, json::parse(input), callID);
}

std::vector<Status> statuses(const std::vector<Step>& steps) {
    std::vector<Status> result;
    for (const auto& s : steps)
        result.push_back(s.status);
    return result;
}

// A step without content shows as "-", so a placeholder task stays visible in the compared lists.
std::vector<std::string> contents(const std::vector<Step>& steps) {
    std::vector<std::string> result;
    for (const auto& s : steps)
        result.push_back(s.content.value_or("-"));
    return result;
}

// Goes through apply() rather than filling fields, so the plan also has its source set to desktop.
// An empty argument gives a list that is present but has no steps, which moves treat differently
// from having no list.
TaskPlan desktopPlan(std::vector<Status> list) {
    TaskPlan plan;
    std::vector<Step> steps;
    for (Status s : list)
        steps.push_back(Step{"step", s});
    plan.apply(Update{Update::DesktopList{steps}});
    return plan;
}

TEST(TaskPlanParse, TodoWriteNeedsEveryTodoWellFormed) {
    auto ok =
        parse("TodoWrite", R"({"todos": [{"content": " Write  tests ", "status": "in_progress"},
                                                 {"content": "Ship", "status": "pending"}]})");
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, (Update{Update::TodoList{{Step{"Write tests", I}, Step{"Ship", P}}}}));
    EXPECT_EQ(*parse("TodoWrite", R"({"todos": []})"), (Update{Update::TodoList{}}));

    const char* bad[] = {
        R"({"todos": [{"content": "a", "status": "pending"}, {"status": "pending"}]})",
        R"({"todos": [{"content": "a", "status": "done"}]})",
        R"({"todos": [{"content": "a", "status": "inProgress"}]})",
        R"({"todos": [{"content": "  ", "status": "pending"}]})",
        R"({"todos": ["a"]})",
        R"({"todos": {}})",
        R"({})",
    };
    for (const char* input : bad)
        EXPECT_FALSE(parse("TodoWrite", input)) << input;

    TaskPlan plan;
    plan.apply(*ok);
    // A malformed later call gives no update, so the earlier list stays.
    EXPECT_FALSE(parse("TodoWrite", bad[0]));
    EXPECT_EQ(contents(plan.steps()), (std::vector<std::string>{"Write tests", "Ship"}));
}

TEST(TaskPlanParse, TaskCreateAndUpdate) {
    EXPECT_EQ(*parse("TaskCreate", R"({"subject": "A"})", "c1"),
              (Update{Update::TaskCreate{"c1", "A"}}));
    // Without a call ID, a later response could not be matched to this task, so the create is
    // refused.
    EXPECT_FALSE(parse("TaskCreate", R"({"subject": "A"})"));
    EXPECT_FALSE(parse("TaskCreate", R"({"subject": " "})", "c1"));

    // "deleted" is not a status of its own: it sets the last flag and leaves the status as
    // pending. A status that is not a string counts as absent, but an unknown word such as
    // "blocked" rejects the whole update. The task identifier must be a string, so the number 7 is
    // refused.
    struct Case {
        const char* input;
        std::optional<Update> expected;
    } cases[] = {
        {R"({"taskId": "7", "status": "in_progress", "subject": "S"})",
         Update{Update::TaskUpdate{"7", I, "S", false}}},
        {R"({"taskId": "7", "status": "deleted"})",
         Update{Update::TaskUpdate{"7", P, std::nullopt, true}}},
        {R"({"taskId": "7", "status": 3})",
         Update{Update::TaskUpdate{"7", std::nullopt, std::nullopt, false}}},
        {R"({"taskId": "7", "status": "blocked"})", std::nullopt},
        {R"({"taskId": 7})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse("TaskUpdate", c.input), c.expected) << c.input;
    EXPECT_FALSE(parse("Bash", R"({"todos": []})"));
}

TEST(TaskPlanParse, DesktopList) {
    std::string items;
    for (int i = 1; i <= 15; ++i) {
        if (i > 1)
            items += ",";
        items += R"({"content": "step )" + std::to_string(i) + R"(", "status": "completed"})";
    }
    // The joined string is a temporary that lives to the end of this full expression, so the
    // pointer from c_str() stays valid while parse() reads it.
    auto many = parse("mcp__ccd_turn__update_plan",
                      (R"({"scope": "first_task", "items": [)" + items + "]}").c_str());
    ASSERT_TRUE(many);
    const auto& list = std::get<Update::DesktopList>(many->value);
    ASSERT_TRUE(list.steps);
    EXPECT_EQ(list.steps->size(), 12u);
    EXPECT_EQ(list.steps->back().content, "step 12");

    // The number 1 and the item with empty content are dropped, which leaves one of three items.
    // Its 200 characters are cut to 160, and the unknown status "weird" becomes pending.
    std::string longContent(200, 'x');
    auto clipped = parse("mcp__ccd_turn__update_plan",
                         (R"({"scope": "new_task", "items": [1, {"content": ")" + longContent +
                          R"(", "status": "weird"}, {"content": ""}]})")
                             .c_str());
    const auto& one = std::get<Update::DesktopList>(clipped->value);
    ASSERT_TRUE(one.steps);
    ASSERT_EQ(one.steps->size(), 1u);
    EXPECT_EQ(one.steps->front().content, std::string(160, 'x'));
    EXPECT_EQ(one.steps->front().status, P);

    // Each input has an "items" key, so it is read as a list and not as a move, even when the
    // value is null. An unsuitable or missing scope, a non-array, or no usable item then gives a
    // list update without steps, which is different from giving no update.
    const char* clearing[] = {
        R"({"scope": "update", "items": [{"content": "a"}]})",
        R"({"items": [{"content": "a"}]})",
        R"({"scope": "continuation", "items": {}})",
        R"({"scope": "continuation", "items": [{"content": " "}]})",
        R"({"scope": "continuation", "items": null})",
    };
    for (const char* input : clearing) {
        EXPECT_EQ(parse("mcp__ccd_turn__update_plan", input), (Update{Update::DesktopList{}}))
            << input;
    }

    // The update without steps still applies: it empties a plan that had two steps and keeps
    // desktop as the source.
    TaskPlan plan = desktopPlan({P, P});
    plan.apply(*parse("mcp__ccd_turn__update_plan", clearing[0]));
    EXPECT_EQ(plan.source, TaskPlan::Source::desktop);
    EXPECT_TRUE(plan.steps().empty());
}

// A move needs at least one usable part. Whole numbers may be written as 2.0, but fractions,
// booleans, numeric strings and the very large 1000000000 do not count. "advance" accepts true or
// exactly "true", and a malformed "done" beside it is ignored instead of rejecting the move.
TEST(TaskPlanParse, DesktopMove) {
    struct Case {
        const char* input;
        std::optional<Update> expected;
    } cases[] = {
        {R"({"done": [1, 2.0], "start": 3})", Update{Update::DesktopMove{{1, 2}, 3, false}}},
        {R"({"advance": "true"})", Update{Update::DesktopMove{{}, std::nullopt, true}}},
        {R"({"advance": true, "done": "x"})", Update{Update::DesktopMove{{}, std::nullopt, true}}},
        {R"({"advance": "True"})", std::nullopt},
        {R"({"advance": 1})", std::nullopt},
        {R"({"done": []})", std::nullopt},
        {R"({})", std::nullopt},
        {R"({"done": [1.5]})", std::nullopt},
        {R"({"done": [true]})", std::nullopt},
        {R"({"done": ["1"]})", std::nullopt},
        {R"({"done": [1000000000]})", std::nullopt},
        {R"({"start": "2"})", std::nullopt},
        {R"({"start": null})", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse("mcp__ccd_turn__update_plan", c.input), c.expected) << c.input;
    }
}

TEST(TaskPlanParse, WrapUpNeedsARecap) {
    EXPECT_EQ(parse("mcp__ccd_turn__wrap_up", R"({"outcome": "done"})"),
              (Update{Update::DesktopWrapUp{}}));
    EXPECT_FALSE(parse("mcp__ccd_turn__wrap_up", R"({"recap": " "})"));
    // Wrapping up changes a plan, yet its tool is not in planTools(), so a caller that filters by
    // that set alone would skip it.
    EXPECT_FALSE(Update::planTools().contains("mcp__ccd_turn__wrap_up"));
    EXPECT_TRUE(Update::planTools().contains("TaskUpdate"));
}

// Step numbers count from 1, and start runs before advance. In the third case start 3 puts step 3
// in progress, then advance completes it and starts the first pending step, giving {I, P, C}. The
// search for a pending step begins at the front, so {P, C, I} becomes {I, C, C}. With nothing
// pending, advance just completes the current step.
TEST(TaskPlanMove, RulesRunInOrder) {
    struct Case {
        std::vector<Status> before;
        std::vector<std::int64_t> done;
        std::optional<std::int64_t> start;
        bool advance;
        std::vector<Status> after;
    } cases[] = {
        {{C, I, P}, {}, std::nullopt, true, {C, C, I}},
        {{P, C, I}, {}, std::nullopt, true, {I, C, C}},
        {{P, P, P}, {}, 3, true, {I, P, C}},
        {{C, C}, {}, std::nullopt, true, {C, C}},
        {{I, C}, {}, std::nullopt, true, {C, C}},
        {{P, P, P}, {1, 2}, 3, false, {C, C, I}},
    };
    for (const auto& c : cases) {
        TaskPlan plan = desktopPlan(c.before);
        // Cleared first so the check below proves that the move sets it, even for {C, C}, where no
        // status changes.
        plan.belongsToTurn = false;
        plan.apply(Update{Update::DesktopMove{c.done, c.start, c.advance}});
        EXPECT_EQ(statuses(plan.steps()), c.after);
        EXPECT_TRUE(plan.belongsToTurn);
    }
}

// All numbers are checked before anything is changed. With two steps, 0 and 3 are out of range,
// and in the last move the bad start 3 also stops the valid done 1 and the advance.
TEST(TaskPlanMove, OutOfRangeNumbersChangeNothing) {
    TaskPlan plan = desktopPlan({P, P});
    plan.belongsToTurn = false;
    TaskPlan before = plan;
    for (auto update :
         {Update::DesktopMove{{0}, std::nullopt, false},
          Update::DesktopMove{{3}, std::nullopt, false}, Update::DesktopMove{{1}, 3, true}}) {
        plan.apply(Update{update});
        EXPECT_EQ(plan, before);
    }

    // With no desktop list there is nothing to move, so the plan stays equal to a new one and
    // takes no source.
    TaskPlan noList;
    noList.apply(Update{Update::DesktopMove{{}, std::nullopt, true}});
    EXPECT_EQ(noList, TaskPlan{});

    // The list exists but has no step 1, so naming that step is out of range and leaves the plan
    // as it was.
    TaskPlan emptyList = desktopPlan({});
    emptyList.belongsToTurn = false;
    TaskPlan emptyBefore = emptyList;
    emptyList.apply(Update{Update::DesktopMove{{1}, std::nullopt, false}});
    EXPECT_EQ(emptyList, emptyBefore);
    // A move naming no step still applies to an empty list.
    emptyList.apply(Update{Update::DesktopMove{{}, std::nullopt, true}});
    EXPECT_TRUE(emptyList.belongsToTurn);
}

TEST(TaskPlanApply, WrapUpCompletesDesktopSteps) {
    TaskPlan plan = desktopPlan({P, I});
    plan.apply(Update{Update::TodoList{{Step{"t", P}}}});
    plan.apply(Update{Update::DesktopWrapUp{}});
    EXPECT_EQ(plan.source, TaskPlan::Source::desktop);
    EXPECT_EQ(statuses(plan.steps()), (std::vector<Status>{C, C}));
    ASSERT_TRUE(plan.todoSteps);  // other forms are never cleared
    EXPECT_EQ(plan.todoSteps->size(), 1u);

    // Wrapping up needs a desktop list; without one it does not even set the source.
    TaskPlan none;
    none.apply(Update{Update::DesktopWrapUp{}});
    EXPECT_EQ(none, TaskPlan{});
}

TEST(TaskPlanApply, TrackedTasksFollowTheirIdentifiers) {
    TaskPlan plan;
    plan.apply(Update{Update::TaskCreate{"ca", "A"}});
    plan.apply(Update{Update::TaskCreate{"cb", "B"}});
    plan.apply(Update{Update::TaskCreate{"cc", "C"}});
    // A repeated call ID adds nothing and does not rename the task, so the count stays at three
    // and "A" keeps its content.
    plan.apply(Update{Update::TaskCreate{"ca", "A again"}});
    EXPECT_EQ(plan.tasks.size(), 3u);
    plan.belongsToTurn = false;
    plan.apply(Update{Update::TaskCreated{"cb", "2"}});
    EXPECT_FALSE(plan.belongsToTurn);  // an identifier arriving is not a change of the turn
    // Confirmed tasks come before unconfirmed ones: B moves ahead of A once it has an identifier,
    // while A and C keep their order of creation.
    EXPECT_EQ(contents(plan.steps()), (std::vector<std::string>{"B", "A", "C"}));

    plan.apply(Update{Update::TaskCreated{"cb", "9"}});  // already confirmed: nothing
    plan.apply(Update{Update::TaskUpdate{"2", C, "B done", false}});
    EXPECT_EQ(plan.steps().front(), (Step{"B done", C}));

    // An update for an unknown identifier adds a task instead of being lost. With no content or
    // status given, it has no text and counts as pending.
    plan.apply(Update{Update::TaskUpdate{"5", std::nullopt, std::nullopt, false}});
    EXPECT_EQ(plan.tasks.back().step, (Step{std::nullopt, P}));
    // The create response for a task that an update already added drops the placeholder.
    plan.apply(Update{Update::TaskCreated{"ca", "5"}});
    // Task 5 was added last but stands ahead of C, which still has no identifier. The entry "A" is
    // gone, and the one that the update added keeps its missing content.
    EXPECT_EQ(contents(plan.steps()), (std::vector<std::string>{"B done", "-", "C"}));

    plan.apply(Update{Update::TaskUpdate{"2", std::nullopt, std::nullopt, true}});
    EXPECT_EQ(contents(plan.steps()), (std::vector<std::string>{"-", "C"}));
}

// Deleting an unknown task adds no placeholder, unlike a plain update. The desktop step disappears
// from steps() because the source now points at the empty task list.
TEST(TaskPlanApply, DeletingAnUnknownTaskStillSwitchesTheSource) {
    TaskPlan plan = desktopPlan({P});
    plan.apply(Update{Update::TaskUpdate{"x", P, std::nullopt, true}});
    EXPECT_EQ(plan.source, TaskPlan::Source::tasks);
    EXPECT_TRUE(plan.steps().empty());
}

// The text form needs exactly "Task #", an identifier without spaces, and " created successfully";
// a colon or tab in between fails. Text blocks are joined with nothing added, so the second block
// must bring its own leading space. The object form reads task.id as a trimmed string or a number,
// and never looks for the sentence inside "task".
TEST(TaskPlanCreatedTaskID, ReadsTheResponse) {
    struct Case {
        json response;
        std::optional<std::string> id;
    } cases[] = {
        {"Task #12 created successfully: Write tests", "12"},
        {"Task #a1 created successfully", "a1"},
        {"Task #12: created", std::nullopt},
        {"Task # 12 created successfully", std::nullopt},
        {"Task #12\tcreated successfully", std::nullopt},
        {json::parse(
             R"([{"type": "text", "text": "Task #4"}, {"type": "text", "text": " created successfully"}])"),
         "4"},
        {json::parse(R"({"task": {"id": " t-9 "}})"), "t-9"},
        {json::parse(R"({"task": {"id": 31}})"), "31"},
        {json::parse(R"({"task": {"id": true}})"), std::nullopt},
        {json::parse(R"({"task": "Task #3 created successfully"})"), std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Update::createdTaskID(c.response), c.id) << c.response;
}

// With false, the texts describe the step in progress by its position and content. With true, they
// count: one of three steps is completed, so the headline is "1 of 3" and the detail "2 left".
TEST(TaskPlanProgress, HeadlineAndDetail) {
    std::vector<Step> steps{Step{"Plan", C}, Step{"Write tests", I}, Step{"Ship", P}};
    TaskPlan::Progress progress(steps);
    EXPECT_EQ(progress.headline(false), "Step 2 of 3");
    EXPECT_EQ(progress.detail(false), "Write tests");
    EXPECT_EQ(progress.headline(true), "1 of 3");
    EXPECT_EQ(progress.detail(true), "2 left");

    TaskPlan::Progress empty({});
    EXPECT_EQ(empty.headline(false), "0 of 0 done");
    EXPECT_EQ(empty.detail(false), std::nullopt);

    // With no step in progress, even false falls back to the counts.
    TaskPlan::Progress idle({Step{"a", C}, Step{"b", P}});
    EXPECT_EQ(idle.headline(false), "1 of 2");
    EXPECT_EQ(idle.detail(false), "1 left");

    // A current step without content still has a position, counted from 1, but gives no detail.
    TaskPlan::Progress noText({Step{std::nullopt, I}});
    EXPECT_EQ(noText.detail(false), std::nullopt);
    EXPECT_EQ(noText.current, 1);
}

TEST(TaskPlanCoding, RoundTripsAndRejectsUnknownWords) {
    TaskPlan plan = desktopPlan({P, I});
    plan.apply(Update{Update::TaskCreate{"c", "A"}});
    plan.apply(Update{Update::TaskCreated{"c", "1"}});
    plan.apply(Update{Update::TaskCreate{"d", "B"}});
    json saved = plan;
    EXPECT_EQ(saved["source"], "tasks");
    // The saved word is "inProgress", while the tools send "in_progress"; the two spellings are
    // not interchangeable, as the bad status below shows.
    EXPECT_EQ(saved["desktopSteps"][1],
              json::parse(R"({"content": "step", "status": "inProgress"})"));
    EXPECT_FALSE(saved["tasks"][1].contains("taskID"));
    EXPECT_FALSE(saved.contains("todoSteps"));
    EXPECT_EQ(coding::decode<TaskPlan>(saved), plan);
    EXPECT_EQ(coding::decode<TaskPlan>(json(TaskPlan{})), TaskPlan{});

    json badStatus = saved;
    badStatus["desktopSteps"][0]["status"] = "in_progress";
    EXPECT_THROW(coding::decode<TaskPlan>(badStatus), DecodingError);
    // Absent optional values are left out when saving, but "tasks" is required, so its absence is
    // an error and not an empty list.
    json noTasks = saved;
    noTasks.erase("tasks");
    EXPECT_THROW(coding::decode<TaskPlan>(noTasks), DecodingError);
    // Unknown keys are ignored, so data with an added field can still be read.
    json extra = saved;
    extra["future"] = 1;
    EXPECT_EQ(coding::decode<TaskPlan>(extra), plan);
}

}  // namespace
}  // namespace brimlatch
