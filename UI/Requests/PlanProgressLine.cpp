/*
 * Builds one string from a plan's steps, in list order, each with a mark for its status, a number
 * counted from 1 and its text.
 */
#include "PlanProgressLine.hpp"

namespace brimlatch::PlanProgressLine {

std::string tooltip(const std::vector<TaskPlan::Step>& steps) {
    std::string text;
    for (std::size_t index = 0; index < steps.size(); ++index) {
        const TaskPlan::Step& step = steps[index];
        // The break goes before a step, not after it, so none trails the last one.
        if (index > 0)
            text += '\n';
        switch (step.status) {
            case TaskPlan::Status::pending:
                text += "·";
                break;
            case TaskPlan::Status::inProgress:
                text += "→";
                break;
            case TaskPlan::Status::completed:
                text += "✓";
                break;
        }
        text += ' ' + std::to_string(index + 1) + ". " + step.content.value_or("Task");
    }
    return text;
}

}  // namespace brimlatch::PlanProgressLine
