// Feeds arbitrary tool names and inputs to every reader of agents' payloads.
// None may throw or crash, and each typed result must survive its saved form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "Core/Coding/Coding.hpp"
#include "Core/Payload/HerdrCoreTerminal.hpp"
#include "Core/Payload/MessageLink.hpp"
#include "Core/Payload/ModelName.hpp"
#include "Core/Payload/NextStepBox.hpp"
#include "Core/Payload/PlanMarkdown.hpp"
#include "Core/Payload/SummaryLine.hpp"
#include "Core/Payload/TaskPlan.hpp"
#include "Core/Payload/ToolDetail.hpp"
#include "Core/Session/ClaudeDesktopAsk.hpp"
#include "Core/Session/HerdrStatusCard.hpp"

namespace {

using nlohmann::json;
using namespace brimlatch;

// The first input byte picks an entry by its remainder, so with these 29 names byte 30 picks
// "exec_command". Adding, removing or moving entries changes which name a saved input exercises.
constexpr std::string_view kNames[] = {
    "Bash",
    "exec_command",
    "Edit",
    "MultiEdit",
    "Write",
    "NotebookEdit",
    "AskUserQuestion",
    "ExitPlanMode",
    "Read",
    "Grep",
    "Glob",
    "WebFetch",
    "WebSearch",
    "Task",
    "subagent",
    "mcp__ccd_turn__wrap_up",
    "mcp__ccd_turn__update_plan",
    "TodoWrite",
    "TaskCreate",
    "TaskUpdate",
    "mcp__ccd_session__start_session",
    "mcp__ccd_session_mgmt__delete_session",
    "mcp__ccd_pr__set_monitor",
    "mcp__ccd_host__clean_up_worktrees",
    "mcp__ccd_settings__set_setting",
    "mcp__ccd_directory__request_directory",
    "mcp__terminal__run_in_terminal",
    "mcp__scheduled-tasks__run_scheduled_task",
    "mcp__x__y",
};

void require(bool condition) {
    if (!condition)
        std::abort();
}

// Needs a type that converts to JSON, can be decoded from it and compares with ==. A field left
// out of the saved form shows up here only if == looks at it.
template <class T>
void roundTrips(const T& value) {
    require(coding::decode<T>(json(value)) == value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    std::string_view name = kNames[data[0] % std::size(kNames)];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string rawName;
    // Sixteen of the 256 byte values take this road. The name's line also stays in the text, so
    // the input parsed below still begins with it.
    if (data[0] >= 0xF0) {
        // The name itself from the input, up to the first line break.
        rawName = text.substr(0, text.find('\n'));
        // The name is only a view, so rawName is declared outside this block to outlive it.
        name = rawName;
    }
    json input = json::parse(text, nullptr, false);
    // Text that is not JSON goes on as a JSON string, so the readers also meet an input that is no
    // object.
    if (input.is_discarded())
        input = text;

    ToolDetail detail = ToolDetail::parse(name, input);
    roundTrips(detail);
    (void)detail.title();
    if (detail.as<ToolDetail::Bash>())
        (void)detail.riskNote();

    if (auto ask = ClaudeDesktopAsk::parse(name, input)) {
        (void)ask->status();
        if (ask->detail)
            roundTrips(*ask->detail);
    }

    TaskPlan plan;
    if (auto update = TaskPlan::Update::parse(name, input, std::string("call"))) {
        plan.apply(*update);
        // The same update is applied twice, as a repeated report of one call would be; the plan
        // only has to take it without failing.
        plan.apply(*update);
    }
    if (auto id = TaskPlan::Update::createdTaskID(input)) {
        // The call id matches the one given to the update above, so a creation and its resulting
        // task id can meet in one plan.
        plan.apply(TaskPlan::Update{TaskPlan::Update::TaskCreated{"call", *id}});
    }
    // The plan is checked after all updates, and also when none was read and it is still empty.
    roundTrips(plan);
    TaskPlan::Progress progress(plan.steps());
    (void)progress.headline(false);
    (void)progress.detail(true);

    if (auto box = NextStepBox::parse(input, "id"))
        roundTrips(*box);
    (void)NextStepBox::resultText(input);

    if (auto terminal = HerdrCoreTerminal::fromRecord(input)) {
        (void)terminal->parentAddress();
        if (auto card = HerdrStatusCard::make(*terminal, "core", "/sock")) {
            (void)card->status.debugLabel();
        }
        (void)HerdrStatusCard::SubAgent::make(*terminal, HerdrStatusCard::program(*terminal));
    }

    (void)SummaryLine::make(text, 1 + data[0] % 130);
    (void)ModelName::shortName(text);
    (void)ModelName::effort(text);
    (void)PlanMarkdown::blocks(text);
    (void)PlanMarkdown::inlineStyled(text);
    (void)PathLinks::find(text, "/w", [](const std::string& path) -> std::optional<bool> {
        // The answer depends only on the path's length, so no file system is consulted and runs
        // repeat exactly. A path of 6 bytes gets false, one of 7 gets no answer, and true is never
        // given.
        return path.size() % 3 == 0 ? std::optional<bool>(false) : std::nullopt;
    });
    return 0;
}
