/*
 * Flattens a run's steps into its tool calls, skipping the thinking between them, and picks from
 * those calls the one kind that labels the run.
 */
#include "Conversation/Model/WorkRun.hpp"

#include <algorithm>

namespace brimlatch {

std::vector<ToolCall> WorkRun::calls() const {
    std::vector<ToolCall> result;
    for (const Step& step : steps) {
        if (const auto* call = std::get_if<Call>(&step)) {
            result.push_back(call->call);
        }
    }
    return result;
}

ToolCall::Kind WorkRun::leadingKind() const {
    using Kind = ToolCall::Kind;
    const std::vector<ToolCall> all = calls();
    if (all.empty()) {
        return Kind::other;
    }
    const auto any = [&all](std::initializer_list<Kind> kinds) {
        return std::any_of(all.begin(), all.end(), [kinds](const ToolCall& call) {
            return std::find(kinds.begin(), kinds.end(), call.kind) != kinds.end();
        });
    };
    // The first matching test wins whatever the call order: read, run, write gives edit, since a
    // write is reported as edit too.
    if (any({Kind::edit, Kind::write})) {
        return Kind::edit;
    }
    if (any({Kind::run})) {
        return Kind::run;
    }
    if (any({Kind::search, Kind::list})) {
        return Kind::search;
    }
    return all.front().kind;
}

}  // namespace brimlatch
