// A realistic conversation as display blocks, with every kind of block: a
// prompt with an image placeholder, thinking, prose with code, a run with a
// long command output, an edit and a failure, a plan, helpers, a worked card,
// changed files, dividers and the step under way.
#pragma once

#include <vector>

#include "Conversation/Model/ConversationBlock.hpp"

namespace brimlatch::testing {

struct ConversationFixture {
    /// Identifiers the tests unfold.
    static constexpr const char* runID = "2048-0";
    static constexpr const char* helpersID = "helpers-4096-0";
    static constexpr const char* workedID = "worked-100-0";

    static std::vector<ConversationBlock> blocks(Date now);
    /// A tool call of `kind` with a target, finished when `result` is set.
    static ToolCall call(ToolCall::Kind kind, std::string target);
};

}  // namespace brimlatch::testing
