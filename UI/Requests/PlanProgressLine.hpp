// The help text of a plan's progress line: every step on its own line with
// its mark and number, so the whole list can be read from the line's tooltip.
#pragma once

#include <string>
#include <vector>

#include "Core/Payload/TaskPlan.hpp"

namespace brimlatch::PlanProgressLine {

/// "✓ 1. Write tests\n→ 2. Ship\n· 3. Task": a completed step is ticked, the
/// step in progress arrowed, a pending one dotted; a step without content
/// reads "Task". Empty for no steps.
std::string tooltip(const std::vector<TaskPlan::Step>& steps);

}  // namespace brimlatch::PlanProgressLine
