/*
 * Reads plan-related tool calls out of JSON and folds them into one plan that can be displayed and
 * saved. `Update::parse` turns a call into a typed update or nothing, and `TaskPlan::apply`
 * changes the plan by it. Three lists are kept side by side, and `source` names the one `steps`
 * returns; an update that takes effect on a list's steps makes that list the source. A created
 * task is known by its call identifier until a later update brings its task identifier. `Progress`
 * derives counts and display text from a list of steps.
 */
#include "Core/Payload/TaskPlan.hpp"

#include <algorithm>

#include "Core/Coding/Coding.hpp"
#include "Core/Coding/PayloadValue.hpp"
#include "Core/Text/Graphemes.hpp"
#include "Core/Text/Unicode.hpp"

namespace brimlatch {

using nlohmann::json;
using Step = TaskPlan::Step;
using Status = TaskPlan::Status;
using Update = TaskPlan::Update;

namespace {

constexpr std::size_t kDesktopStepLimit = 12;
constexpr std::size_t kDesktopContentLimit = 160;

// A JSON string with its white space folded; blank counts as missing.
std::optional<std::string> text(const json* value) {
    const std::string* raw = payload::text(value);
    if (raw == nullptr)
        return std::nullopt;
    std::string folded = unicode::foldedWhitespace(*raw);
    if (folded.empty())
        return std::nullopt;
    return folded;
}

std::optional<std::string> text(const json& object, const char* key) {
    return text(payload::member(object, key));
}

bool isTrue(const json* value) {
    return payload::boolean(value).value_or(false);
}

// Step numbers: whole JSON numbers of a magnitude below 1e9.
std::optional<std::int64_t> wholeNumber(const json* value) {
    auto number = payload::wholeNumber(value);
    if (!number || *number <= -1000000000 || *number >= 1000000000)
        return std::nullopt;
    return number;
}

bool isOneOf(const std::string* word, std::initializer_list<std::string_view> words) {
    return word != nullptr && std::find(words.begin(), words.end(), *word) != words.end();
}

// All or nothing: one entry with blank content or an unknown status rejects the call, so the
// earlier list stays. An accepted list replaces it whole in `apply`.
std::optional<Update> parseTodoList(const json& input) {
    const json* todos = payload::member(input, "todos");
    if (!payload::isArrayOfObjects(todos))
        return std::nullopt;
    Update::TodoList list;
    for (const json& todo : *todos) {
        auto content = text(todo, "content");
        const json* status = payload::member(todo, "status");
        if (!content || !isOneOf(payload::text(status), {"pending", "in_progress", "completed"})) {
            return std::nullopt;
        }
        list.steps.push_back(Step{std::move(content), TaskPlan::wireStatus(*status)});
    }
    return Update{std::move(list)};
}

std::optional<Update> parseTaskUpdate(const json& input) {
    auto taskID = text(input, "taskId");
    if (!taskID)
        return std::nullopt;
    Update::TaskUpdate update;
    update.taskID = std::move(*taskID);
    const json* status = payload::member(input, "status");
    // Without a status word `update.status` stays unset and `apply` keeps the task's current one,
    // while an unknown word rejects the call. For "deleted", `wireStatus` gives pending, but
    // `remove` makes `apply` erase the task without looking at the status.
    if (const std::string* word = payload::text(status)) {
        if (!isOneOf(word, {"pending", "in_progress", "completed", "deleted"}))
            return std::nullopt;
        update.status = TaskPlan::wireStatus(*status);
        update.remove = *word == "deleted";
    }
    update.subject = text(input, "subject");
    return Update{std::move(update)};
}

// The tool has two forms. With "items" the call carries a whole list; without it, the call moves
// the existing list on by step numbers. "items" wins when both are present.
std::optional<Update> parseDesktopPlan(const json& input) {
    if (const json* items = payload::member(input, "items")) {
        Update::DesktopList list;
        const std::string* scope = payload::text(input, "scope");
        // A malformed list is still an update, one with `steps` unset: `apply` then clears the
        // desktop list and makes it the source, so `steps` returns nothing. A list whose entries
        // are all skipped ends the same way.
        if (!items->is_array() || !isOneOf(scope, {"first_task", "continuation", "new_task"})) {
            return Update{std::move(list)};
        }
        std::vector<Step> steps;
        for (const json& entry : *items) {
            // The limit counts entries kept, so skipped ones do not use it up.
            if (steps.size() == kDesktopStepLimit)
                break;
            auto content = text(entry, "content");
            if (!entry.is_object() || !content)
                continue;
            const json* status = payload::member(entry, "status");
            steps.push_back(Step{std::string(graphemes::prefix(*content, kDesktopContentLimit)),
                                 TaskPlan::wireStatus(status ? *status : json())});
        }
        if (!steps.empty())
            list.steps = std::move(steps);
        return Update{std::move(list)};
    }

    const json* rawDone = payload::member(input, "done");
    const json* rawStart = payload::member(input, "start");
    const json* rawAdvance = payload::member(input, "advance");
    Update::DesktopMove move;
    const std::string* advanceWord = payload::text(rawAdvance);
    move.advance = (advanceWord != nullptr && *advanceWord == "true") || isTrue(rawAdvance);
    // An absent, empty or non-array "done" asks for nothing. If "advance" and "start" ask for
    // nothing either, the call is no update.
    bool doneIsEmpty = rawDone == nullptr || !rawDone->is_array() || rawDone->empty();
    if (!move.advance && rawStart == nullptr && doneIsEmpty)
        return std::nullopt;
    if (rawDone != nullptr && rawDone->is_array()) {
        // One element that is not an acceptable whole number rejects the call. Whether a number
        // fits the list is checked in `apply`, since the list is not known here.
        for (const json& element : *rawDone) {
            auto number = wholeNumber(&element);
            if (!number)
                return std::nullopt;
            move.done.push_back(*number);
        }
    }
    if (rawStart != nullptr) {
        move.start = wholeNumber(rawStart);
        if (!move.start)
            return std::nullopt;
    }
    return Update{std::move(move)};
}

// The text of a response: a string, or the "text" parts of a list of content
// blocks joined with nothing between them.
std::optional<std::string> responseText(const json& response) {
    if (response.is_string())
        return response.get<std::string>();
    if (!payload::isArrayOfObjects(&response))
        return std::nullopt;
    std::string joined;
    for (const json& part : response) {
        const std::string* type = payload::text(part, "type");
        const std::string* partText = payload::text(part, "text");
        if (type != nullptr && *type == "text" && partText != nullptr)
            joined += *partText;
    }
    return joined;
}

template <class Predicate>
std::vector<TaskPlan::TrackedTask>::iterator firstTask(std::vector<TaskPlan::TrackedTask>& tasks,
                                                       Predicate predicate) {
    return std::find_if(tasks.begin(), tasks.end(), predicate);
}

}  // namespace

// Reads the words used in tool calls; the saved form spells "inProgress" differently. Anything
// unrecognized, "deleted" and null included, is pending, so readers that must refuse unknown words
// check them first.
Status TaskPlan::wireStatus(const json& wire) {
    if (wire.is_string()) {
        const auto& word = wire.get_ref<const std::string&>();
        if (word == "in_progress")
            return Status::inProgress;
        if (word == "completed")
            return Status::completed;
    }
    return Status::pending;
}

std::optional<Update> Update::parse(std::string_view toolName, const json& input,
                                    const std::optional<std::string>& callID) {
    if (toolName == "mcp__ccd_turn__update_plan")
        return parseDesktopPlan(input);
    if (toolName == "mcp__ccd_turn__wrap_up") {
        if (text(input, "recap") || text(input, "outcome"))
            return Update{DesktopWrapUp{}};
        return std::nullopt;
    }
    if (toolName == "TodoWrite")
        return parseTodoList(input);
    if (toolName == "TaskCreate") {
        auto subject = text(input, "subject");
        // The call identifier is required because it is the new task's sole key until its task
        // identifier arrives.
        if (!callID || !subject)
            return std::nullopt;
        return Update{TaskCreate{*callID, std::move(*subject)}};
    }
    if (toolName == "TaskUpdate")
        return parseTaskUpdate(input);
    return std::nullopt;
}

// A "task" object settles the answer, and its "id" may be text or a number. Otherwise the text
// must start like "Task #12 created successfully", which gives "12". "Task #12 updated" fails on
// the tail, and "Task # created successfully" fails because the identifier is empty.
std::optional<std::string> Update::createdTaskID(const json& response) {
    if (const json* task = payload::member(response, "task"); task && task->is_object()) {
        const json* id = payload::member(*task, "id");
        if (auto idText = text(id))
            return idText;
        if (id != nullptr && id->is_number())
            return payload::numberText(*id);
        return std::nullopt;
    }
    auto whole = responseText(response);
    constexpr std::string_view kLead = "Task #";
    constexpr std::string_view kTail = " created successfully";
    if (!whole || !std::string_view(*whole).starts_with(kLead))
        return std::nullopt;
    std::string_view rest = std::string_view(*whole).substr(kLead.size());
    std::size_t end = 0;
    while (end < rest.size()) {
        auto scalar = unicode::decode(rest, end);
        if (unicode::isWhiteSpace(scalar.value))
            break;
        end += scalar.length;
    }
    if (end == 0 || !rest.substr(end).starts_with(kTail))
        return std::nullopt;
    return std::string(rest.substr(0, end));
}

// The wrap-up tool is not in this set although `parse` reads it: that call brings no steps and
// just completes a desktop list that exists. `std::less<>` allows a look-up by `std::string_view`
// without building a string.
const std::set<std::string, std::less<>>& Update::planTools() {
    static const std::set<std::string, std::less<>> tools{"mcp__ccd_turn__update_plan", "TodoWrite",
                                                          "TaskCreate", "TaskUpdate"};
    return tools;
}

// Applies `done`, then `start`, then `advance`, each on the result of the one before. Numbers
// count from 1, and those out of range are skipped. With three pending steps, done [1], start 2
// and advance true, steps 1 and 2 end up completed and step 3 in progress.
void TaskPlan::move(std::vector<Step>& steps, const std::vector<std::int64_t>& done,
                    std::optional<std::int64_t> start, bool advance) {
    auto count = static_cast<std::int64_t>(steps.size());
    for (std::int64_t d : done) {
        if (d >= 1 && d <= count)
            steps[static_cast<std::size_t>(d - 1)].status = Status::completed;
    }
    if (start && *start >= 1 && *start <= count) {
        steps[static_cast<std::size_t>(*start - 1)].status = Status::inProgress;
    }
    if (!advance)
        return;
    auto isPending = [](const Step& s) { return s.status == Status::pending; };
    auto current = std::find_if(steps.begin(), steps.end(),
                                [](const Step& s) { return s.status == Status::inProgress; });
    auto next = steps.end();
    // The search for the next step begins after the current one and wraps to the front if nothing
    // pending follows: pending, in progress, completed becomes in progress, completed, completed.
    // With nothing pending, no step is started.
    if (current != steps.end()) {
        current->status = Status::completed;
        next = std::find_if(current + 1, steps.end(), isPending);
    }
    if (next == steps.end())
        next = std::find_if(steps.begin(), steps.end(), isPending);
    if (next != steps.end())
        next->status = Status::inProgress;
}

// Branches that return early skip `mark`, so an update that does not fit cannot switch which list
// `steps` returns. `belongsToTurn` is set here but not cleared.
void TaskPlan::apply(const Update& update) {
    auto mark = [this](Source newSource) {
        source = newSource;
        belongsToTurn = true;
    };
    std::visit(
        [&](const auto& u) {
            using U = std::decay_t<decltype(u)>;
            if constexpr (std::is_same_v<U, Update::DesktopList>) {
                desktopSteps = u.steps;
                mark(Source::desktop);
            } else if constexpr (std::is_same_v<U, Update::DesktopMove>) {
                if (!desktopSteps)
                    return;
                // The move is checked as a whole before it changes anything, since `move` would
                // skip bad numbers and apply the rest. With 3 steps, done [2, 4] leaves step 2
                // untouched.
                auto n = static_cast<std::int64_t>(desktopSteps->size());
                auto inRange = [n](std::int64_t d) { return d >= 1 && d <= n; };
                if (u.start && !inRange(*u.start))
                    return;
                if (!std::all_of(u.done.begin(), u.done.end(), inRange))
                    return;
                move(*desktopSteps, u.done, u.start, u.advance);
                mark(Source::desktop);
            } else if constexpr (std::is_same_v<U, Update::TodoList>) {
                todoSteps = u.steps;
                mark(Source::todos);
            } else if constexpr (std::is_same_v<U, Update::TaskCreate>) {
                if (firstTask(tasks, [&](const TrackedTask& t) { return t.callID == u.callID; }) !=
                    tasks.end()) {
                    return;
                }
                tasks.push_back(
                    TrackedTask{u.callID, std::nullopt, Step{u.subject, Status::pending}});
                mark(Source::tasks);
            } else if constexpr (std::is_same_v<U, Update::TaskCreated>) {
                // Gives a waiting task its identifier. The entry is taken out and appended again,
                // so confirmed tasks follow the order of their identifiers: A and B created, B
                // confirmed first, gives B, A. It is moved out before `erase`, which invalidates
                // `waiting`.
                auto waiting = firstTask(
                    tasks, [&](const TrackedTask& t) { return t.callID == u.callID && !t.taskID; });
                if (waiting == tasks.end())
                    return;
                TrackedTask task = std::move(*waiting);
                tasks.erase(waiting);
                // A TaskUpdate with this identifier may have come first and added its own entry;
                // that one stays, so the task is not listed twice.
                if (firstTask(tasks, [&](const TrackedTask& t) { return t.taskID == u.taskID; }) !=
                    tasks.end()) {
                    return;  // a task with this identifier was already known
                }
                task.taskID = u.taskID;
                tasks.push_back(std::move(task));
            } else if constexpr (std::is_same_v<U, Update::TaskUpdate>) {
                // Entries still waiting for an identifier hold no `taskID` and match neither
                // search. An unknown identifier gets a new entry, pending by default and perhaps
                // without content. A removal calls `mark` even if it matched nothing.
                if (u.remove) {
                    std::erase_if(tasks,
                                  [&](const TrackedTask& t) { return t.taskID == u.taskID; });
                } else if (auto task = firstTask(
                               tasks, [&](const TrackedTask& t) { return t.taskID == u.taskID; });
                           task != tasks.end()) {
                    if (u.status)
                        task->step.status = *u.status;
                    if (u.subject)
                        task->step.content = u.subject;
                } else {
                    tasks.push_back(
                        TrackedTask{std::nullopt, u.taskID,
                                    Step{u.subject, u.status.value_or(Status::pending)}});
                }
                mark(Source::tasks);
            } else if constexpr (std::is_same_v<U, Update::DesktopWrapUp>) {
                // Without a desktop list there is nothing to complete, and the current source
                // stays.
                if (!desktopSteps)
                    return;
                for (Step& step : *desktopSteps)
                    step.status = Status::completed;
                mark(Source::desktop);
            }
        },
        update.value);
}

std::vector<Step> TaskPlan::steps() const {
    if (!source)
        return {};
    switch (*source) {
        case Source::desktop:
            return desktopSteps.value_or(std::vector<Step>{});
        case Source::todos:
            return todoSteps.value_or(std::vector<Step>{});
        case Source::tasks: {
            // Confirmed tasks in the order their identifiers arrived, then the
            // ones still waiting for theirs.
            std::vector<Step> result;
            for (const auto& task : tasks) {
                if (task.taskID)
                    result.push_back(task.step);
            }
            for (const auto& task : tasks) {
                if (!task.taskID)
                    result.push_back(task.step);
            }
            return result;
        }
    }
    return {};
}

// The first step in progress is the current one, numbered from 1. There can be several, since
// `move` does not reset an earlier one when `start` names another. `currentText` stays unset if
// that step has no content.
TaskPlan::Progress::Progress(const std::vector<Step>& steps) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        statuses.push_back(steps[i].status);
        if (steps[i].status == Status::completed)
            ++done;
        if (steps[i].status == Status::inProgress && !current) {
            current = static_cast<std::int64_t>(i) + 1;
            currentText = steps[i].content;
        }
    }
}

// With 3 steps: "3 of 3 done" once they are completed, "Step 2 of 3" while step 2 is current, and
// "1 of 3" with one completed when `finished` is set or no step is in progress. The step number is
// a position in the list, not derived from `done`.
std::string TaskPlan::Progress::headline(bool finished) const {
    auto total = static_cast<std::int64_t>(statuses.size());
    std::string totalText = std::to_string(total);
    if (done == total)
        return totalText + " of " + totalText + " done";
    if (finished || !current)
        return std::to_string(done) + " of " + totalText;
    return "Step " + std::to_string(*current) + " of " + totalText;
}

// Shows the current step's text, which may be missing, until `finished` is set. Otherwise it
// counts what is not completed, steps in progress included: 3 steps with 1 completed give "2
// left".
std::optional<std::string> TaskPlan::Progress::detail(bool finished) const {
    auto total = static_cast<std::int64_t>(statuses.size());
    if (!finished && current && done != total)
        return currentText;
    if (done == total)
        return std::nullopt;
    return std::to_string(total - done) + " left";
}

// Saved form.

namespace {
// Saved names, indexed by enum value when writing; reading casts the result of `rawCase` straight
// back. Their order must therefore match the enums, and a renamed entry no longer matches plans
// saved under the old name.
const std::initializer_list<std::string_view> kSourceNames = {"desktop", "todos", "tasks"};
const std::initializer_list<std::string_view> kStatusNames = {"pending", "inProgress", "completed"};
}  // namespace

void to_json(json& j, TaskPlan::Source value) {
    j = std::string(kSourceNames.begin()[static_cast<std::size_t>(value)]);
}

void from_json(const json& j, TaskPlan::Source& value) {
    value = static_cast<TaskPlan::Source>(coding::rawCase(j, kSourceNames));
}

void to_json(json& j, Status value) {
    j = std::string(kStatusNames.begin()[static_cast<std::size_t>(value)]);
}

void from_json(const json& j, Status& value) {
    value = static_cast<Status>(coding::rawCase(j, kStatusNames));
}

void to_json(json& j, const Step& value) {
    j = json::object();
    coding::put(j, "content", value.content);
    coding::put(j, "status", value.status);
}

// Content may be absent, as for a task known from an update without a subject; the status is
// required.
void from_json(const json& j, Step& value) {
    coding::object(j, "a plan step");
    value.content = coding::optional<std::string>(j, "content");
    value.status = coding::required<Status>(j, "status");
}

void to_json(json& j, const TaskPlan::TrackedTask& value) {
    j = json::object();
    coding::put(j, "callID", value.callID);
    coding::put(j, "taskID", value.taskID);
    coding::put(j, "step", value.step);
}

void from_json(const json& j, TaskPlan::TrackedTask& value) {
    coding::object(j, "a tracked task");
    value.callID = coding::optional<std::string>(j, "callID");
    value.taskID = coding::optional<std::string>(j, "taskID");
    value.step = coding::required<Step>(j, "step");
}

void to_json(json& j, const TaskPlan& value) {
    j = json::object();
    coding::put(j, "source", value.source);
    coding::put(j, "desktopSteps", value.desktopSteps);
    coding::put(j, "todoSteps", value.todoSteps);
    coding::put(j, "tasks", value.tasks);
    coding::put(j, "belongsToTurn", value.belongsToTurn);
}

// Fields are read into a local plan, so a throw while reading leaves `value` as it was. The source
// and both step lists may be absent, but the tasks and the turn flag are required.
void from_json(const json& j, TaskPlan& value) {
    coding::object(j, "a task plan");
    TaskPlan plan;
    plan.source = coding::optional<TaskPlan::Source>(j, "source");
    plan.desktopSteps = coding::optional<std::vector<Step>>(j, "desktopSteps");
    plan.todoSteps = coding::optional<std::vector<Step>>(j, "todoSteps");
    plan.tasks = coding::required<std::vector<TaskPlan::TrackedTask>>(j, "tasks");
    plan.belongsToTurn = coding::required<bool>(j, "belongsToTurn");
    value = std::move(plan);
}

}  // namespace brimlatch
