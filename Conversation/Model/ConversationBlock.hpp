// One display block of the conversation page, and the session's live state
// the blocks are built with. Every block's identifier comes from transcript
// positions, so it stays the same while the tail grows and after re-reading.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Conversation/Model/Helper.hpp"
#include "Conversation/Model/WorkRun.hpp"
#include "Conversation/Model/WorkedSummary.hpp"
#include "Core/Payload/TaskPlan.hpp"
#include "Core/Session/FileChange.hpp"
#include "Core/Session/SubagentRun.hpp"
#include "Ingestion/Transcripts/ToolCall.hpp"
#include "Shared/Text/Date.hpp"

namespace brimlatch {

// A case whose entry may also give its id to another block puts a prefix before that id, such as
// "live-" or "files-", so that the two stay distinct.
struct ConversationBlock {
    struct SessionStart {
        std::optional<Date> at;
        friend bool operator==(const SessionStart&, const SessionStart&) = default;
    };
    // Stands before a prompt and carries that prompt's date.
    struct TurnTime {
        std::string id;
        Date at;
        friend bool operator==(const TurnTime&, const TurnTime&) = default;
    };
    struct Prompt {
        std::string id;
        std::string text;
        bool queued = false;
        friend bool operator==(const Prompt&, const Prompt&) = default;
    };
    struct Prose {
        std::string id;
        std::string text;
        friend bool operator==(const Prose&, const Prose&) = default;
    };
    struct PlanText {
        std::string id;
        std::string text;
        friend bool operator==(const PlanText&, const PlanText&) = default;
    };
    // A run of thinking without an ordinary tool call in it; with one, the whole run becomes a
    // Work block.
    struct Thinking {
        std::string id;
        // The sum of the durations known in the run, absent when none is known.
        std::optional<double> duration;
        std::optional<std::string> text;
        friend bool operator==(const Thinking&, const Thinking&) = default;
    };
    // A run with at least one ordinary tool call. Its thinking is kept as steps between the calls;
    // helper and plan calls have blocks of their own.
    struct Work {
        std::string id;
        WorkRun run;
        friend bool operator==(const Work&, const Work&) = default;
    };
    struct Plan {
        std::string id;
        TaskPlan plan;
        // True as long as the turn has not ended.
        bool live = false;
        friend bool operator==(const Plan&, const Plan&) = default;
    };
    // At most one in a turn: it lists all the turn's helpers at the place of the first helper call
    // laid out.
    struct Helpers {
        std::string id;
        std::vector<Helper> helpers;
        friend bool operator==(const Helpers&, const Helpers&) = default;
    };
    // What the work of an ended turn is folded into. The final answer and the dividers stay
    // outside.
    struct Worked {
        std::string id;
        WorkedSummary summary;
        // A vector may be declared while ConversationBlock is still incomplete, which is what lets
        // a block hold blocks.
        std::vector<ConversationBlock> inner;
        friend bool operator==(const Worked&, const Worked&) = default;
    };
    struct FilesChanged {
        std::string id;
        std::vector<FileChange> files;
        // The date of the turn's last entry, absent when that entry has none.
        std::optional<Date> at;
        friend bool operator==(const FilesChanged&, const FilesChanged&) = default;
    };

    struct DividerKind {
        struct Compacted {
            std::optional<std::string> summary;
            std::optional<Date> at;
            friend bool operator==(const Compacted&, const Compacted&) = default;
        };
        struct Rewound {
            std::int64_t count = 0;
            friend bool operator==(const Rewound&, const Rewound&) = default;
        };
        struct Interrupted {
            friend bool operator==(const Interrupted&, const Interrupted&) = default;
        };
        std::variant<Compacted, Rewound, Interrupted> value;
        friend bool operator==(const DividerKind&, const DividerKind&) = default;
    };

    struct Divider {
        std::string id;
        DividerKind kind;
        friend bool operator==(const Divider&, const Divider&) = default;
    };
    struct Failed {
        std::string id;
        std::optional<std::string> text;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    /// The one tool call running right now.
    struct Live {
        std::string id;
        ToolCall call;
        // The date of the call's entry.
        std::optional<Date> since;
        friend bool operator==(const Live&, const Live&) = default;
    };

    using Value = std::variant<SessionStart, TurnTime, Prompt, Prose, PlanText, Thinking, Work,
                               Plan, Helpers, Worked, FilesChanged, Divider, Failed, Live>;
    Value value;

    friend bool operator==(const ConversationBlock&, const ConversationBlock&) = default;

    /// "start" for the session start; otherwise the block's own identifier.
    std::string id() const;

    // Null when the block holds another case. The pointer leads into this block and must not
    // outlive it.
    template <class Case>
    const Case* as() const {
        return std::get_if<Case>(&value);
    }
};

/// What the session is doing now, as far as the blocks need to know.
struct ConversationLiveState {
    /// The latest turn is still in progress.
    bool isUnderway = false;
    // Lets the last turn's unanswered call be shown as a Live block.
    bool isWorking = false;
    /// The agent waits for the person's answer.
    bool isAsking = false;
    // Takes the place of the plan gathered from the entries, for the last turn of a session that
    // is underway.
    std::optional<TaskPlan> plan;
    // Matched by job with the running helper calls, to give them their activity.
    std::vector<SubagentRun> helpers;

    // IncrementalBlocks relies on this to tell whether its last blocks still hold, so a new field
    // has to take part in the comparison.
    friend bool operator==(const ConversationLiveState&, const ConversationLiveState&) = default;
};

}  // namespace brimlatch
