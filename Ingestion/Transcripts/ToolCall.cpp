/*
 * Turns a tool's name and JSON input into the call a conversation displays, and answers questions
 * about that call. The input is parsed into a typed variant, and a visitor then writes kind,
 * targets, counts and detail into a call that already holds its id, name and plan update. A plan
 * check runs last and may override the kind and target. Raw names and spoken phrases come from
 * tables indexed by enum position, so both tables and the enum must keep one order.
 */
#include "Ingestion/Transcripts/ToolCall.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "Core/Payload/ToolDetail.hpp"
#include "Core/Session/SaturatingCount.hpp"
#include "Core/Text/PathText.hpp"
#include "Core/Text/URLHost.hpp"
#include "Core/Text/Unicode.hpp"
#include "Ingestion/Transcripts/ConversationLimits.hpp"
#include "Ingestion/Transcripts/LineDelta.hpp"
#include "Ingestion/Transcripts/ToolActivity.hpp"

namespace brimlatch {

namespace {

// Indexed by the numeric value of Kind, so place matters: `run` has value 5 and finds "run" at
// index 5. A kind inserted in the enum needs its name at the same place here.
constexpr std::string_view kindNames[] = {"read", "search", "list",   "edit", "write",
                                          "run",  "web",    "helper", "plan", "ask",
                                          "mcp",  "image",  "other"};

// std::visit picks one overload by the parsed alternative. Fields that overload leaves alone keep
// their defaults, which is why a question has neither a fullTarget nor a detail.
struct Filler {
    ToolCall& call;
    // The edit as the agent wrote it: its lines are counted whole, while the
    // detail shows the clipped texts.
    const ToolDetail::Edit* wholeEdit = nullptr;

    void operator()(const ToolDetail::Bash& bash) const {
        call.kind = ToolCall::Kind::run;
        call.target = ToolCall::oneLine(bash.command);
        call.fullTarget = bash.command;
        call.purpose = bash.purpose;
        call.detail = ToolCall::Detail{ToolCall::Detail::Command{
            ConversationLimits::clip(bash.command, ConversationLimits::toolDetailBytes)}};
    }
    void operator()(const ToolDetail::Edit& edit) const {
        call.kind = ToolCall::Kind::edit;
        call.target = PathText::lastPathComponent(edit.path);
        call.fullTarget = edit.path;
        std::int64_t added = 0;
        std::int64_t removed = 0;
        // Hunks are counted one by one and summed: two hunks adding 3 and 2 lines give 5. Without
        // wholeEdit the hunks of the visited edit are counted instead.
        for (const EditHunk& hunk : wholeEdit ? wholeEdit->hunks : edit.hunks) {
            const LineDelta::Counts counts = LineDelta::count(hunk.oldString, hunk.newString);
            added = saturatingSum(added, counts.added);
            removed = saturatingSum(removed, counts.removed);
        }
        call.added = added;
        call.removed = removed;
        call.detail = ToolCall::Detail{ToolCall::Detail::Diff{edit.path, edit.hunks}};
    }
    void operator()(const ToolDetail::Write& write) const {
        call.kind = ToolCall::Kind::write;
        call.target = PathText::lastPathComponent(write.path);
        call.fullTarget = write.path;
        // Empty content adds 0 lines, whatever lineCount holds.
        call.added = write.content.empty() ? 0 : write.lineCount;
        call.removed = 0;
        call.detail = ToolCall::Detail{ToolCall::Detail::File{
            write.path,
            ConversationLimits::clip(write.content, ConversationLimits::toolDetailBytes)}};
    }
    void operator()(const ToolDetail::Question& question) const {
        call.kind = ToolCall::Kind::ask;
        call.target = question.inquiry.questions.empty()
                          ? "A question"
                          : question.inquiry.questions.front().question;
    }
    void operator()(const ToolDetail::Plan& plan) const {
        call.kind = ToolCall::Kind::plan;
        call.target = "Plan ready for review";
        call.detail = ToolCall::Detail{ToolCall::Detail::File{"", plan.markdown}};
    }
    void operator()(const ToolDetail::Read& read) const {
        call.kind = ToolCall::Kind::read;
        call.target = PathText::lastPathComponent(read.path);
        call.fullTarget = read.path;
    }
    void operator()(const ToolDetail::Search& search) const {
        // "Find" is shown as a listing; every other search kind counts as a search.
        call.kind = search.kind == "Find" ? ToolCall::Kind::list : ToolCall::Kind::search;
        call.target = ToolActivity::unescaped(search.pattern);
        // The full target keeps the pattern as given: `a\.b` searched in `src` gives the target
        // "a.b" and the full target "a\.b in src".
        call.fullTarget = search.path ? search.pattern + " in " + *search.path : search.pattern;
    }
    void operator()(const ToolDetail::Web& web) const {
        call.kind = ToolCall::Kind::web;
        // A target that yields no host is shown whole.
        call.target = urlHost(web.target).value_or(web.target);
        call.fullTarget = web.target;
    }
    void operator()(const ToolDetail::Agent& agent) const {
        call.kind = ToolCall::Kind::helper;
        call.target = agent.purpose;
        call.helperType = agent.kind;
    }
    void operator()(const ToolDetail::NextStep& next) const {
        call.kind = ToolCall::Kind::ask;
        call.target = next.box.ask.value_or(next.box.recap);
    }
    void operator()(const ToolDetail::Other& other) const {
        call.kind =
            other.toolName.starts_with("mcp__") ? ToolCall::Kind::mcp : ToolCall::Kind::other;
        call.target = other.display;
        if (!other.parameters.empty()) {
            call.detail = ToolCall::Detail{ToolCall::Detail::Parameters{other.parameters}};
        }
    }
};

}  // namespace

ToolCall ToolCall::make(std::string_view name, const nlohmann::json& input,
                        const std::optional<std::string>& id) {
    const ToolDetail detail = ToolDetail::parse(name, input);
    ToolCall call;
    call.id = id;
    call.name = std::string(name);
    call.planUpdate = TaskPlan::Update::parse(name, input, id);
    std::optional<ToolDetail> whole;
    // Only an edit is parsed a second time, because only its line counts need the unclipped texts.
    // `whole` has to live through the visit, since Filler holds a pointer into it.
    if (detail.as<ToolDetail::Edit>() != nullptr) {
        whole = ToolDetail::parse(name, input, ToolDetail::Texts::whole);
    }
    std::visit(Filler{call, whole ? whole->as<ToolDetail::Edit>() : nullptr}, detail.value);
    // Comes after the visit because it overwrites what the visitor chose. A known plan tool reads
    // as a plan even when its input gave no update; the visitor's detail and fullTarget stay.
    if (call.planUpdate || TaskPlan::Update::planTools().contains(name)) {
        call.kind = Kind::plan;
        call.target = "Updated the plan";
    }
    return call;
}

std::optional<FileChange> ToolCall::changedFile() const {
    // For these two kinds fullTarget is the file's path, so without it there is no file to report.
    // Counts that were not set are reported as 0.
    if ((kind != Kind::edit && kind != Kind::write) || !fullTarget) {
        return std::nullopt;
    }
    return FileChange{*fullTarget, added.value_or(0), removed.value_or(0)};
}

std::string ToolCall::oneLine(std::string_view text) {
    std::size_t start = 0;
    // "\n\n make \nls" skips two empty lines and returns "make". At the last line `feed` becomes
    // the size, so `start` moves past it and the loop ends; "\n\n" therefore falls through and
    // comes back unchanged.
    while (start <= text.size()) {
        std::size_t feed = text.find('\n', start);
        if (feed == std::string_view::npos) {
            feed = text.size();
        }
        if (feed > start) {
            return std::string(unicode::trimmedSpacesAndTabs(text.substr(start, feed - start)));
        }
        start = feed + 1;
    }
    return std::string(text);
}

std::string_view ToolCall::verb(bool finished) const {
    // Running and finished phrases, in the order of the kinds.
    static constexpr std::pair<std::string_view, std::string_view> phrases[] = {
        {"Reading", "Read"},
        {"Searching", "Searched"},
        {"Listing", "Listed"},
        {"Editing", "Edited"},
        {"Writing", "Wrote"},
        {"Running", "Ran"},
        {"Fetching", "Fetched"},
        {"Asking a helper", "Asked a helper"},
        {"Updating the plan", "Updated the plan"},
        {"Asking", "Asked"},
        {"Using", "Used"},
        {"Viewing", "Viewed"},
        {"Using", "Used"},
    };
    // Plan has value 8, so a finished plan call picks "Updated the plan" from the ninth pair.
    const auto& [running, done] = phrases[static_cast<std::size_t>(kind)];
    return finished ? done : running;
}

std::string_view ToolCall::rawValue(Kind kind) {
    return kindNames[static_cast<int>(kind)];
}

std::optional<ToolCall::Kind> ToolCall::kindFromRawValue(std::string_view raw) {
    for (std::size_t i = 0; i < std::size(kindNames); ++i) {
        // The matching index is itself the enum value, the inverse of rawValue: "web" matches at
        // 6, which is Kind::web. An unknown name gives nothing.
        if (kindNames[i] == raw) {
            return static_cast<Kind>(i);
        }
    }
    return std::nullopt;
}

}  // namespace brimlatch
