/*
 * Turns a typed tool call into a title, an optional risk note and saved JSON, and reads that JSON
 * back. All of it works on the single variant in value: title and to_json visit whichever case is
 * held, while riskNote probes for two of them. Saving and loading are tied together by the
 * variant's index, which kCases translates to a name and the switch in from_json translates back
 * to a type. The order of the variant, of kCases and of the switch labels must therefore stay the
 * same, and each label written must match the one read.
 */
#include "Core/Payload/ToolDetail.hpp"

#include "Core/Coding/Coding.hpp"
#include "Core/Payload/RiskNotes.hpp"
#include "Core/Text/PathText.hpp"

namespace brimlatch {

using nlohmann::json;

// Out of line: the case structs' member initializers are usable only once the
// enclosing type is complete.
ToolDetail::ToolDetail() : value(Bash{std::string(), std::nullopt, false}) {}

std::string ToolDetail::title() const {
    // The lambda names std::string as its return type because the branches yield literals as well
    // as strings, and a visitor must return one type for every case.
    return std::visit(
        [](const auto& d) -> std::string {
            using D = std::decay_t<decltype(d)>;
            if constexpr (std::is_same_v<D, Bash>) {
                // The command itself never appears in the title. The fallback applies only when
                // the purpose is absent; a purpose that is present but empty is returned as it is.
                return d.purpose.value_or("Run a command");
            } else if constexpr (std::is_same_v<D, Edit>) {
                std::string title = "Edit " + PathText::lastPathComponent(d.path);
                // The count appears from two hunks up: one hunk in src/main.cpp gives "Edit
                // main.cpp", three give "Edit main.cpp (3 changes)".
                if (d.hunks.size() >= 2) {
                    title += " (" + std::to_string(d.hunks.size()) + " changes)";
                }
                return title;
            } else if constexpr (std::is_same_v<D, Write>) {
                return "Write " + PathText::lastPathComponent(d.path);
            } else if constexpr (std::is_same_v<D, Question>) {
                // This check must precede front(), which is undefined on an empty list. With
                // several questions only the first becomes the title.
                if (d.inquiry.questions.empty())
                    return "A question";
                return d.inquiry.questions.front().question;
            } else if constexpr (std::is_same_v<D, Plan>) {
                return "Review the plan";
            } else if constexpr (std::is_same_v<D, Read>) {
                return "Read " + PathText::lastPathComponent(d.path);
            } else if constexpr (std::is_same_v<D, Search>) {
                // The search path is left out, so two searches for one pattern in different
                // folders share a title.
                return d.kind + " " + d.pattern;
            } else if constexpr (std::is_same_v<D, Web>) {
                return d.kind + " " + d.target;
            } else if constexpr (std::is_same_v<D, Agent>) {
                return "Agent: " + d.purpose;
            } else if constexpr (std::is_same_v<D, NextStep>) {
                // The recap is used only when the box carries no ask.
                return d.box.ask.value_or(d.box.recap);
            } else {
                // Reached for Other. A new case without its own branch also lands here, and
                // compiles only if it has a display member.
                return d.display;
            }
        },
        value);
}

// Judges a command by its text and a write by its path alone; every other case, edits included,
// has no note.
std::optional<std::string> ToolDetail::riskNote() const {
    if (const auto* bash = as<Bash>())
        return RiskNotes::forCommand(bash->command);
    if (const auto* write = as<Write>())
        return RiskNotes::forOverwrite(write->path);
    return std::nullopt;
}

// Saved form: {"<case>": {<labels>}}, "_0" for an unlabelled payload.

namespace {
// Position is meaning: entry 0 names the variant's first case, entry 10 the last. These words are
// also the keys in saved data, so renaming one makes existing saves of that case unrecognisable.
const std::initializer_list<std::string_view> kCases = {"bash",  "edit",     "write",  "question",
                                                        "plan",  "read",     "search", "web",
                                                        "agent", "nextStep", "other"};
}  // namespace

// The visitor fills body with the fields of the held case, then the body is wrapped under the
// case's name. A Read of notes.txt becomes {"read": {"path": "notes.txt"}}.
void to_json(json& j, const ToolDetail& value) {
    json body = json::object();
    std::visit(
        [&](const auto& d) {
            using D = std::decay_t<decltype(d)>;
            if constexpr (std::is_same_v<D, ToolDetail::Bash>) {
                coding::put(body, "command", d.command);
                coding::put(body, "purpose", d.purpose);
                coding::put(body, "background", d.background);
            } else if constexpr (std::is_same_v<D, ToolDetail::Edit>) {
                coding::put(body, "path", d.path);
                coding::put(body, "hunks", d.hunks);
            } else if constexpr (std::is_same_v<D, ToolDetail::Write>) {
                coding::put(body, "path", d.path);
                coding::put(body, "content", d.content);
                coding::put(body, "lineCount", d.lineCount);
            } else if constexpr (std::is_same_v<D, ToolDetail::Question>) {
                coding::put(body, "_0", d.inquiry);
            } else if constexpr (std::is_same_v<D, ToolDetail::Plan>) {
                coding::put(body, "_0", d.markdown);
            } else if constexpr (std::is_same_v<D, ToolDetail::Read>) {
                coding::put(body, "path", d.path);
            } else if constexpr (std::is_same_v<D, ToolDetail::Search>) {
                coding::put(body, "kind", d.kind);
                coding::put(body, "pattern", d.pattern);
                coding::put(body, "path", d.path);
            } else if constexpr (std::is_same_v<D, ToolDetail::Web>) {
                coding::put(body, "kind", d.kind);
                coding::put(body, "target", d.target);
            } else if constexpr (std::is_same_v<D, ToolDetail::Agent>) {
                coding::put(body, "kind", d.kind);
                coding::put(body, "purpose", d.purpose);
            } else if constexpr (std::is_same_v<D, ToolDetail::NextStep>) {
                coding::put(body, "_0", d.box);
            } else {
                // The display name and parameters are stored, not just the tool name, so a loaded
                // detail shows what was first read without the original input.
                coding::put(body, "toolName", d.toolName);
                coding::put(body, "display", d.display);
                coding::put(body, "parameters", d.parameters);
            }
        },
        value.value);
    // Runs after the visit, because body is moved away here. A Read has index 5, which picks
    // "read".
    j = coding::caseObject(kCases.begin()[value.value.index()], std::move(body));
}

// Finds the case by name, then builds it from its body. Each case is fully built before it is
// assigned, so a field read that throws leaves value as it was.
void from_json(const json& j, ToolDetail& value) {
    using coding::optional;
    using coding::required;
    const json* payload = nullptr;
    std::size_t index = coding::caseOf(j, kCases, &payload);
    // Relies on caseOf having pointed payload at the case's body; the pointer starts out null.
    const json& b = *payload;
    // The labels are positions in kCases, so inserting a name there shifts every label after it.
    switch (index) {
        case 0:
            // The purpose is read as optional because a Bash may be saved without one; the command
            // and the background flag must be there.
            value = ToolDetail::Bash{required<std::string>(b, "command"),
                                     optional<std::string>(b, "purpose"),
                                     required<bool>(b, "background")};
            break;
        case 1:
            value = ToolDetail::Edit{required<std::string>(b, "path"),
                                     required<std::vector<EditHunk>>(b, "hunks")};
            break;
        case 2:
            // The line count is loaded, not recounted: the saved content may have been clipped and
            // would give a smaller number.
            value = ToolDetail::Write{required<std::string>(b, "path"),
                                      required<std::string>(b, "content"),
                                      required<std::int64_t>(b, "lineCount")};
            break;
        case 3:
            value = ToolDetail::Question{required<AgentInquiry>(b, "_0")};
            break;
        case 4:
            value = ToolDetail::Plan{required<std::string>(b, "_0")};
            break;
        case 5:
            value = ToolDetail::Read{required<std::string>(b, "path")};
            break;
        case 6:
            // Kind and pattern are needed to form the title; the path may be absent, as it may in
            // the tool's input.
            value = ToolDetail::Search{required<std::string>(b, "kind"),
                                       required<std::string>(b, "pattern"),
                                       optional<std::string>(b, "path")};
            break;
        case 7:
            value = ToolDetail::Web{required<std::string>(b, "kind"),
                                    required<std::string>(b, "target")};
            break;
        case 8:
            value = ToolDetail::Agent{required<std::string>(b, "kind"),
                                      required<std::string>(b, "purpose")};
            break;
        case 9:
            value = ToolDetail::NextStep{required<NextStepBox>(b, "_0")};
            break;
        // Covers index 10, "other". A name added to kCases without a label of its own would be
        // read as Other too.
        default:
            value = ToolDetail::Other{required<std::string>(b, "toolName"),
                                      required<std::string>(b, "display"),
                                      required<std::vector<ToolParameter>>(b, "parameters")};
            break;
    }
}

}  // namespace brimlatch
