// Every word the conversation's rows and cards show, worked out from a display
// block without a screen: verbs, targets, outcomes, captions, labels and
// display paths. The views only place these texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Conversation/Model/ConversationBlock.hpp"
#include "Conversation/Readers/ConversationEntry.hpp"

namespace brimlatch::BlockRowText {

// Thinking, in a row of its own or as a step of a run.
std::string thinkingLabel(std::optional<double> duration);

// Work runs and tool calls.
/// The run's tally sentence, capitalised, or "Thought" when nothing counts.
std::string runFoldText(const WorkRun& run);
/// The identifier of the step at `position` of the run `runID` ("R-3").
std::string stepID(const std::string& runID, std::size_t position);
/// "Ran" for a command with a purpose, else the call's verb.
std::string toolVerb(const ToolCall& call);
struct Target {
    std::string text;
    /// A bare command, drawn in the code face.
    bool isCode = false;
};
Target toolTarget(const ToolCall& call);
std::string toolTooltip(const ToolCall& call);
/// The call has something to unfold: a detail, or a non-empty output.
bool hasDetail(const ToolCall& call);
bool showsLineCounts(const ToolCall& call);
struct Outcome {
    enum class Kind { none, check, failed };
    Kind kind = Kind::none;
    /// The check's duration, or "failed" / "exit N".
    std::string text;
};
Outcome outcome(const ToolCall& call);
/// Under 10 seconds with one decimal ("2.5s"), else the compact span.
std::string shortDuration(double seconds);
/// "3 lines added, 1 removed".
std::string lineCountsLabel(std::int64_t added, std::int64_t removed);
/// "+3" and "−1" (U+2212).
std::string addedText(std::int64_t added);
std::string removedText(std::int64_t removed);

struct Detail {
    enum class Kind { none, code, parameters };
    Kind kind = Kind::none;
    std::string language;
    std::string code;
    std::vector<ToolParameter> parameters;
};
Detail detail(const ToolCall& call);
/// Each hunk's old lines with "-", then its new lines with "+".
std::string diff(const std::vector<EditHunk>& hunks);
/// The extension of the last path component, lower-cased; empty without one.
std::string fileLanguage(const std::string& path);

// Plans.
std::string planStepText(const TaskPlan::Step& step);
std::string planCount(std::int64_t done, std::int64_t total);
std::string planLabel(std::int64_t done, std::int64_t total);
std::string planMark(TaskPlan::Status status);

// Helpers.
/// The tool calls of a helper's entries, each with its result joined in.
std::vector<ToolCall> helperCalls(const std::vector<ConversationEntry>& entries);
/// How many calls an open helper row shows, newest last.
constexpr std::size_t shownHelperCalls = 12;
/// "%lld earlier steps" past 12 calls; nothing otherwise.
std::optional<std::string> helperCaption(std::size_t callCount);
/// The helper's activity, else its result, else nothing.
std::optional<std::string> helperSecondary(const Helper& helper);
std::string helperRowID(const std::string& cardID, const std::string& helperID);

// Worked and files cards.
std::string workedLine(const WorkedSummary& summary);
std::string filesHeader(std::size_t count);
/// Relative to `cwd` when under it, else with the home written "~" when
/// absolute, else unchanged.
std::string displayPath(const std::string& path, const std::string& cwd, const std::string& home);

// Dividers, the live step, the session start and failures.
std::string dividerText(const ConversationBlock::DividerKind& kind, bool showsSummary, Date now);
std::string liveHeadline(const ToolCall& call);
/// The command of a running shell step, cut in the middle to 60 characters;
/// nothing for other kinds.
std::optional<std::string> liveCommand(const ToolCall& call);
std::string sessionStartText(std::optional<Date> at, const std::string& cwd, Date now);
std::string failureText(const std::optional<std::string>& text);

}  // namespace brimlatch::BlockRowText
