// A session's running to-do list, folded from the three forms agents keep it
// in: the desktop app's plan tool, "TodoWrite" (the whole list every time) and
// "TaskCreate"/"TaskUpdate" (one task per call). The plan remembers which form
// is current and answers its steps and progress figures.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace brimlatch {

struct TaskPlan {
    enum class Source { desktop, todos, tasks };
    enum class Status { pending, inProgress, completed };

    struct Step {
        std::optional<std::string> content;
        Status status = Status::pending;
        friend bool operator==(const Step&, const Step&) = default;
    };

    struct TrackedTask {
        /// The "TaskCreate" call that announced the task.
        std::optional<std::string> callID;
        /// The agent's identifier, known once the create call's response is read.
        std::optional<std::string> taskID;
        Step step;
        friend bool operator==(const TrackedTask&, const TrackedTask&) = default;
    };

    /// The parsed effect of one tool call on a plan.
    struct Update {
        struct DesktopList {
            std::optional<std::vector<Step>> steps;  // absent: clear the list
            friend bool operator==(const DesktopList&, const DesktopList&) = default;
        };
        struct DesktopMove {
            std::vector<std::int64_t> done;  // 1-based step numbers
            std::optional<std::int64_t> start;
            bool advance = false;
            friend bool operator==(const DesktopMove&, const DesktopMove&) = default;
        };
        struct TodoList {
            std::vector<Step> steps;
            friend bool operator==(const TodoList&, const TodoList&) = default;
        };
        struct TaskCreate {
            std::string callID;
            std::string subject;
            friend bool operator==(const TaskCreate&, const TaskCreate&) = default;
        };
        struct TaskCreated {
            std::string callID;
            std::string taskID;
            friend bool operator==(const TaskCreated&, const TaskCreated&) = default;
        };
        struct TaskUpdate {
            std::string taskID;
            std::optional<Status> status;
            std::optional<std::string> subject;
            bool remove = false;
            friend bool operator==(const TaskUpdate&, const TaskUpdate&) = default;
        };
        struct DesktopWrapUp {
            friend bool operator==(const DesktopWrapUp&, const DesktopWrapUp&) = default;
        };

        std::variant<DesktopList, DesktopMove, TodoList, TaskCreate, TaskCreated, TaskUpdate,
                     DesktopWrapUp>
            value;

        friend bool operator==(const Update&, const Update&) = default;

        /// The update one tool call makes; nothing when the call does not touch
        /// the plan or its input is unusable. Never throws.
        static std::optional<Update> parse(std::string_view toolName, const nlohmann::json& input,
                                           const std::optional<std::string>& callID);

        /// The task identifier a "TaskCreate" response announces; a JSON null
        /// stands for no response.
        static std::optional<std::string> createdTaskID(const nlohmann::json& response);

        /// Tool names whose calls are plan bookkeeping (the wrap-up tool is not).
        static const std::set<std::string, std::less<>>& planTools();
    };

    /// Progress figures of a step list; computed on demand, never stored.
    struct Progress {
        std::vector<Status> statuses;
        std::int64_t done = 0;
        std::optional<std::int64_t> current;  // 1-based, first step in progress
        std::optional<std::string> currentText;

        explicit Progress(const std::vector<Step>& steps);
        std::string headline(bool finished) const;
        std::optional<std::string> detail(bool finished) const;
    };

    std::optional<Source> source;
    std::optional<std::vector<Step>> desktopSteps;
    std::optional<std::vector<Step>> todoSteps;
    std::vector<TrackedTask> tasks;
    /// Set by every change except a task's identifier arriving; cleared by the
    /// plan's holder when a new turn starts.
    bool belongsToTurn = false;

    friend bool operator==(const TaskPlan&, const TaskPlan&) = default;

    void apply(const Update& update);
    /// The current step list.
    std::vector<Step> steps() const;

    /// The agents' status words: "in_progress" and "completed"; any other
    /// value (a JSON null standing for none) reads as pending.
    static Status wireStatus(const nlohmann::json& wire);

    /// Moves progress on a step list by 1-based step numbers.
    static void move(std::vector<Step>& steps, const std::vector<std::int64_t>& done,
                     std::optional<std::int64_t> start, bool advance);
};

void to_json(nlohmann::json& j, TaskPlan::Source value);
void from_json(const nlohmann::json& j, TaskPlan::Source& value);
void to_json(nlohmann::json& j, TaskPlan::Status value);
void from_json(const nlohmann::json& j, TaskPlan::Status& value);
void to_json(nlohmann::json& j, const TaskPlan::Step& value);
void from_json(const nlohmann::json& j, TaskPlan::Step& value);
void to_json(nlohmann::json& j, const TaskPlan::TrackedTask& value);
void from_json(const nlohmann::json& j, TaskPlan::TrackedTask& value);
void to_json(nlohmann::json& j, const TaskPlan& value);
void from_json(const nlohmann::json& j, TaskPlan& value);

}  // namespace brimlatch
