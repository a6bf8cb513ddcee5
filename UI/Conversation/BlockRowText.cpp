/*
 * Turns the parts of a conversation block into the strings its rows and cards draw. The functions
 * keep no state: the current time and whether a summary is open come in as arguments. Several
 * build on each other, as detail takes its text from diff and its language from fileLanguage.
 * hasDetail and detail must agree, since one tells whether a call has something to unfold and the
 * other what then appears.
 */
#include "UI/Conversation/BlockRowText.hpp"

#include <cstdio>
#include <map>

#include "Conversation/Model/WorkTally.hpp"
#include "Conversation/Prose/ConversationTime.hpp"
#include "Core/Text/PathText.hpp"
#include "Core/Text/Unicode.hpp"
#include "Ingestion/Transcripts/ToolActivity.hpp"
#include "UI/Card/SessionStateWords.hpp"

namespace brimlatch::BlockRowText {

namespace {

constexpr const char* middleDot = " \u00B7 ";

std::string trimmedSpacesAndTabs(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return std::string(text);
}

// Splits at each line feed and keeps empty pieces, so there is always at least one: "a\nb" gives
// "a" and "b", and "a\n" gives "a" and an empty piece. The views point into the caller's text and
// must not outlive it.
std::vector<std::string_view> pieces(std::string_view text) {
    std::vector<std::string_view> result;
    while (true) {
        auto feed = text.find('\n');
        result.push_back(text.substr(0, feed));
        if (feed == std::string_view::npos)
            return result;
        text.remove_prefix(feed + 1);
    }
}

}  // namespace

std::string thinkingLabel(std::optional<double> duration) {
    if (duration && *duration >= 1)
        return "Thought for " + ConversationTime::span(*duration);
    return "Thought briefly";
}

std::string runFoldText(const WorkRun& run) {
    return WorkTally(run.calls()).sentence(true).value_or("Thought");
}

std::string stepID(const std::string& runID, std::size_t position) {
    return runID + "-" + std::to_string(position);
}

std::string toolVerb(const ToolCall& call) {
    if (call.kind == ToolCall::Kind::run && call.purpose)
        return "Ran";
    return std::string(call.verb(call.result.has_value()));
}

// A purpose is prose and is shown whole in the plain face. Only a bare command is marked as code
// and cut in the middle, with a limit of 72.
Target toolTarget(const ToolCall& call) {
    if (call.kind == ToolCall::Kind::run) {
        if (call.purpose)
            return {*call.purpose, false};
        return {ToolActivity::truncateMiddle(call.target, 72), true};
    }
    return {call.target, false};
}

std::string toolTooltip(const ToolCall& call) {
    return call.fullTarget.value_or(call.target);
}

bool hasDetail(const ToolCall& call) {
    return call.detail.has_value() ||
           (call.result && call.result->output && !call.result->output->empty());
}

bool showsLineCounts(const ToolCall& call) {
    if (!call.added || !call.removed)
        return false;
    // An edit with 0 added and 0 removed hides its counts, while a write shows them even then.
    return *call.added + *call.removed > 0 || call.kind == ToolCall::Kind::write;
}

// Without a result the kind stays none. An error shows for every kind of call, with the exit code
// if there is one (2 gives "exit 2"), but success gets a check only for run and mcp calls. A check
// without a duration has empty text.
Outcome outcome(const ToolCall& call) {
    if (!call.result)
        return {};
    const ToolCall::Result& result = *call.result;
    if (result.isError) {
        if (result.exitCode)
            return {Outcome::Kind::failed, "exit " + std::to_string(*result.exitCode)};
        return {Outcome::Kind::failed, "failed"};
    }
    if (call.kind != ToolCall::Kind::run && call.kind != ToolCall::Kind::mcp)
        return {};
    return {Outcome::Kind::check, result.duration ? shortDuration(*result.duration) : ""};
}

std::string shortDuration(double seconds) {
    if (seconds < 10) {
        char text[64];
        std::snprintf(text, sizeof text, "%.1fs", seconds);
        return text;
    }
    return ConversationTime::span(seconds);
}

std::string lineCountsLabel(std::int64_t added, std::int64_t removed) {
    return std::to_string(added) + " lines added, " + std::to_string(removed) + " removed";
}

std::string addedText(std::int64_t added) {
    return "+" + std::to_string(added);
}

std::string removedText(std::int64_t removed) {
    return "\u2212" + std::to_string(removed);
}

Detail detail(const ToolCall& call) {
    Detail result;
    const std::optional<std::string>* output = call.result ? &call.result->output : nullptr;
    // With no detail of its own, the call falls back to its output as plain text; an empty output
    // leaves the kind at none.
    if (!call.detail) {
        if (output && *output && !(*output)->empty()) {
            result.kind = Detail::Kind::code;
            result.language = "text";
            result.code = **output;
        }
        return result;
    }
    result.kind = Detail::Kind::code;
    std::visit(
        [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, ToolCall::Detail::Command>) {
                result.language = "sh";
                result.code = value.text;
                // The output follows the command after a blank line: "ls" with output "a" becomes
                // "ls", an empty line, "a". The other kinds of detail leave the output out.
                if (output && *output)
                    result.code += "\n\n" + **output;
            } else if constexpr (std::is_same_v<T, ToolCall::Detail::Diff>) {
                result.language = "diff";
                result.code = diff(value.hunks);
            } else if constexpr (std::is_same_v<T, ToolCall::Detail::UnifiedDiff>) {
                result.language = "diff";
                result.code = value.text;
            } else if constexpr (std::is_same_v<T, ToolCall::Detail::File>) {
                result.language = fileLanguage(value.path);
                result.code = value.content;
            } else {
                result.kind = Detail::Kind::parameters;
                result.parameters = value.parameters;
            }
        },
        call.detail->value);
    return result;
}

// Old "a\nb" and new "c" give "-a", "-b", "+c". Line feeds go between lines and between hunks, so
// none is added at the end.
std::string diff(const std::vector<EditHunk>& hunks) {
    std::string text;
    for (std::size_t h = 0; h < hunks.size(); ++h) {
        if (h > 0)
            text += '\n';
        bool first = true;
        auto add = [&](std::string_view side, char mark) {
            for (std::string_view piece : pieces(side)) {
                if (!first)
                    text += '\n';
                first = false;
                text += mark;
                text += piece;
            }
        };
        add(hunks[h].oldString, '-');
        add(hunks[h].newString, '+');
    }
    return text;
}

// Only the part after the last dot counts: "a.tar.GZ" gives "gz", and ".gitignore" gives
// "gitignore".
std::string fileLanguage(const std::string& path) {
    std::string last = PathText::lastPathComponent(path);
    auto dot = last.rfind('.');
    if (dot == std::string::npos)
        return "";
    return unicode::lowercased(std::string_view(last).substr(dot + 1));
}

std::string planStepText(const TaskPlan::Step& step) {
    return step.content.value_or("Task");
}

std::string planCount(std::int64_t done, std::int64_t total) {
    return std::to_string(done) + " of " + std::to_string(total) + " done";
}

std::string planLabel(std::int64_t done, std::int64_t total) {
    return "Plan, " + planCount(done, total);
}

std::string planMark(TaskPlan::Status status) {
    // Pending shares the plain circle with any value outside the enum. Without a default case, a
    // compiler can warn when a new status is not handled here.
    switch (status) {
        case TaskPlan::Status::completed:
            return "checkmark.circle.fill";
        case TaskPlan::Status::inProgress:
            return "smallcircle.filled.circle";
        case TaskPlan::Status::pending:
            break;
    }
    return "circle";
}

// Results are gathered in a first pass, so a call finds its result wherever that stands in the
// list. When one call ID has several, the last wins. A result the call already carries is kept,
// and a call without a match goes out without one.
std::vector<ToolCall> helperCalls(const std::vector<ConversationEntry>& entries) {
    std::map<std::string, ToolCall::Result, std::less<>> results;
    for (const ConversationEntry& entry : entries) {
        if (const auto* result = entry.as<ConversationEntry::ToolResult>())
            results.insert_or_assign(result->callID, result->result);
    }
    std::vector<ToolCall> calls;
    for (const ConversationEntry& entry : entries) {
        const auto* tool = entry.as<ConversationEntry::Tool>();
        if (!tool)
            continue;
        ToolCall call = tool->call;
        if (!call.result && call.id) {
            if (auto found = results.find(*call.id); found != results.end())
                call.result = found->second;
        }
        calls.push_back(std::move(call));
    }
    return calls;
}

std::optional<std::string> helperCaption(std::size_t callCount) {
    // 15 calls give "3 earlier steps", and 12 give nothing. Testing before the subtraction also
    // keeps the unsigned difference from wrapping.
    if (callCount <= shownHelperCalls)
        return std::nullopt;
    // Kept as the localizable key reads, without a plural table.
    return std::to_string(callCount - shownHelperCalls) + " earlier steps";
}

std::optional<std::string> helperSecondary(const Helper& helper) {
    if (helper.activity)
        return helper.activity;
    return helper.result;
}

std::string helperRowID(const std::string& cardID, const std::string& helperID) {
    return cardID + "-" + helperID;
}

// Interruption and a known duration pick one of four heads; a tally, when there is one, follows a
// middle dot after any of them.
std::string workedLine(const WorkedSummary& summary) {
    std::string head;
    if (!summary.duration) {
        head = summary.interrupted ? "Interrupted" : "Worked";
    } else {
        head = std::string(summary.interrupted ? "Stopped after" : "Worked for") + " " +
               ConversationTime::span(*summary.duration);
    }
    if (summary.tally)
        head += middleDot + *summary.tally;
    return head;
}

std::string filesHeader(std::size_t count) {
    return std::to_string(count) + " file" + (count == 1 ? "" : "s") + " changed";
}

std::string displayPath(const std::string& path, const std::string& cwd, const std::string& home) {
    // An empty folder is no base: every absolute path would lose its slash.
    std::string base = cwd.ends_with('/') ? cwd : cwd + "/";
    // The slash at the end of the base makes the match stop at a folder's border: with cwd
    // "/work/app", "/work/app/a.cpp" becomes "a.cpp", while "/work/apple/a.cpp" does not count as
    // inside it.
    if (!cwd.empty() && path.starts_with(base))
        return path.substr(base.size());
    if (path.starts_with('/'))
        return PathText::abbreviatingWithTilde(path, home);
    return path;
}

// Any kind that is neither compacted nor rewound reads "Interrupted". For a compaction, an empty
// age becomes "just now", and the arrow appears only when there is a summary, pointing up while it
// is shown and down while it is not.
std::string dividerText(const ConversationBlock::DividerKind& kind, bool showsSummary, Date now) {
    using Kind = ConversationBlock::DividerKind;
    if (const auto* compacted = std::get_if<Kind::Compacted>(&kind.value)) {
        std::string text = "Earlier conversation compacted";
        if (compacted->at) {
            auto age = SessionStateWords::duration(*compacted->at, now);
            text += middleDot + (age ? *age + " ago" : std::string("just now"));
        }
        if (compacted->summary)
            text += showsSummary ? " \u2303" : " \u2304";
        return text;
    }
    if (const auto* rewound = std::get_if<Kind::Rewound>(&kind.value)) {
        if (rewound->count < 1)
            return "Rewound";
        return std::string("Rewound") + middleDot + std::to_string(rewound->count) +
               " earlier message" + (rewound->count == 1 ? "" : "s") + " set aside";
    }
    return "Interrupted";
}

// A command without a purpose gives the verb alone, since liveCommand supplies the command itself;
// trimming then removes the space left after the verb.
std::string liveHeadline(const ToolCall& call) {
    if (call.purpose)
        return *call.purpose;
    std::string text(call.verb(false));
    text += " ";
    if (call.kind != ToolCall::Kind::run)
        text += call.target;
    return trimmedSpacesAndTabs(text);
}

std::optional<std::string> liveCommand(const ToolCall& call) {
    if (call.kind != ToolCall::Kind::run)
        return std::nullopt;
    return ToolActivity::truncateMiddle(call.target, 60);
}

std::string sessionStartText(std::optional<Date> at, const std::string& cwd, Date now) {
    std::string text = "Session started";
    if (at)
        text += " " + ConversationTime::dayAndTime(*at, now);
    // A folder given as "unknown" is treated like an empty one and left out.
    if (!cwd.empty() && cwd != "unknown")
        text += " in " + PathText::lastPathComponent(cwd);
    return text;
}

std::string failureText(const std::optional<std::string>& text) {
    // An empty text would leave a red glyph beside nothing.
    if (!text || text->empty())
        return "The turn ended on an error.";
    return *text;
}

}  // namespace brimlatch::BlockRowText
