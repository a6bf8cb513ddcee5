// Reading one tool call, as an agent engine reports it, into a ToolDetail.
// Every engine names its tools and input keys differently; the table below
// maps them all onto the one typed form.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "Core/Coding/PayloadValue.hpp"
#include "Core/Payload/RiskNotes.hpp"
#include "Core/Payload/ToolDetail.hpp"
#include "Core/Payload/ToolNaming.hpp"
#include "Core/Text/Graphemes.hpp"
#include "Core/Text/LineCount.hpp"

namespace brimlatch {

using nlohmann::json;

namespace {

// The same limit bounds a shell command and, separately, the old and the new text of each edit
// hunk.
constexpr std::size_t kCommandLimit = 4000;
constexpr std::size_t kContentLimit = 8000;
constexpr std::size_t kPlanLimit = 20000;

// Clips a shown text; a whole reading keeps every text as written.
struct Clipper {
    // Chosen once by the caller of ToolDetail::parse and carried by value into every branch that
    // clips, so one reading never mixes whole and clipped texts.
    ToolDetail::Texts texts;
    std::string operator()(std::string_view text, std::size_t limit) const {
        if (texts == ToolDetail::Texts::whole)
            return std::string(text);
        return graphemes::clipped(text, limit, "\n… truncated");
    }
};

// The first of `keys` that holds a text (an empty text counts).
const std::string* firstText(const json& input, std::initializer_list<const char*> keys) {
    // Key order is priority: with {"cmd", "command"}, an input holding texts under both yields
    // "cmd". A key without a text is passed over, not treated as a failure.
    for (const char* key : keys) {
        if (const std::string* text = payload::text(input, key))
            return text;
    }
    return nullptr;
}

// Returns a copy, so the resulting detail does not depend on the input outliving it.
std::optional<std::string> optionalText(const json& input, const char* key) {
    if (const std::string* text = payload::text(input, key))
        return *text;
    return std::nullopt;
}

// Matching is exact and case-sensitive, which is why spellings such as "Read" and "read" are
// listed side by side.
bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Builds one Edit with a hunk per usable entry, in input order. Three entries of which one lacks
// "new_string" give two hunks; if none is usable there is no Edit at all, and parse falls back to
// the generic form.
std::optional<ToolDetail> multiEdit(const json& input, Clipper clip) {
    const std::string* path = payload::text(input, "file_path");
    const json* edits = payload::member(input, "edits");
    // Must come before the loop, which dereferences edits and reads each entry as an object.
    if (path == nullptr || !payload::isArrayOfObjects(edits))
        return std::nullopt;
    ToolDetail::Edit edit{*path, {}};
    for (const json& entry : *edits) {
        const std::string* oldText = payload::text(entry, "old_string");
        const std::string* newText = payload::text(entry, "new_string");
        if (oldText == nullptr || newText == nullptr)
            continue;
        edit.hunks.push_back(
            EditHunk{clip(*oldText, kCommandLimit), clip(*newText, kCommandLimit)});
    }
    if (edit.hunks.empty())
        return std::nullopt;
    return edit;
}

// Shared by file writes and notebook edits. Only the path is essential: a null content becomes an
// empty text.
ToolDetail::Write write(const std::string& path, const std::string* content, Clipper clip) {
    std::string_view whole = content ? std::string_view(*content) : std::string_view();
    // Lines are counted on the whole text, not the clipped one, so the count still describes the
    // real write when the shown content is cut at kContentLimit.
    return ToolDetail::Write{path, clip(whole, kContentLimit), lineCount(whole)};
}

// Maps a tool name and its keys to a typed case. The first name group that matches decides: if its
// required fields are missing it returns nothing instead of trying later groups. Expects input to
// be an object, which parse ensures. Only commands, edit texts, written content and plans go
// through clip; paths, patterns, queries and purposes are kept as they are.
std::optional<ToolDetail> known(std::string_view name, const json& input, Clipper clip) {
    if (isOneOf(name, {"Bash", "shell", "Shell", "run_shell_command", "bash"})) {
        const std::string* command = payload::text(input, "command");
        if (command == nullptr)
            return std::nullopt;
        // Only the command is required. The background flag is false unless a boolean can be read
        // from "run_in_background".
        return ToolDetail::Bash{
            clip(*command, kCommandLimit), optionalText(input, "description"),
            payload::boolean(payload::member(input, "run_in_background")).value_or(false)};
    }
    if (isOneOf(name, {"exec_command", "local_shell"})) {
        const std::string* command = firstText(input, {"cmd", "command"});
        if (command == nullptr)
            return std::nullopt;
        // No background key is read for these tools, so the flag is fixed to false.
        return ToolDetail::Bash{clip(*command, kCommandLimit), optionalText(input, "description"),
                                false};
    }
    if (isOneOf(name, {"Edit", "replace", "edit"})) {
        const std::string* path = firstText(input, {"file_path", "filePath", "path"});
        const std::string* oldText = firstText(input, {"old_string", "oldString"});
        const std::string* newText = firstText(input, {"new_string", "newString"});
        if (path == nullptr || oldText == nullptr || newText == nullptr)
            return std::nullopt;
        // A single replacement is stored as a one-hunk Edit, the same shape multiEdit produces, so
        // later code handles both alike.
        return ToolDetail::Edit{
            *path, {EditHunk{clip(*oldText, kCommandLimit), clip(*newText, kCommandLimit)}}};
    }
    if (name == "MultiEdit")
        return multiEdit(input, clip);
    if (isOneOf(name, {"Write", "write_file", "write"})) {
        const std::string* path = firstText(input, {"file_path", "filePath", "path"});
        if (path == nullptr)
            return std::nullopt;
        // Missing content does not reject the call; it gives a Write with an empty text.
        return write(*path, payload::text(input, "content"), clip);
    }
    if (isOneOf(name, {"AskUserQuestion", "request_user_input", "question"})) {
        auto inquiry = AgentInquiry::parse(input);
        if (!inquiry)
            return std::nullopt;
        return ToolDetail::Question{std::move(*inquiry)};
    }
    if (name == "ExitPlanMode") {
        const std::string* plan = payload::text(input, "plan");
        if (plan == nullptr)
            return std::nullopt;
        return ToolDetail::Plan{clip(*plan, kPlanLimit)};
    }
    if (isOneOf(name, {"Read", "read_file", "read_many_files", "read", "list"})) {
        // An input with none of these keys, for instance one naming its files under another key,
        // is not a Read and ends up in the generic form.
        const std::string* path =
            firstText(input, {"file_path", "absolute_path", "filePath", "path"});
        if (path == nullptr)
            return std::nullopt;
        return ToolDetail::Read{*path};
    }
    if (name == "NotebookEdit") {
        const std::string* path = firstText(input, {"notebook_path", "file_path"});
        if (path == nullptr)
            return std::nullopt;
        // A notebook edit is shown as a Write of the notebook's path, with the new cell text as
        // its content and line count.
        return write(*path, firstText(input, {"new_source", "content"}), clip);
    }
    if (isOneOf(name, {"Grep", "Glob", "search_file_content", "glob", "grep"})) {
        const std::string* pattern = payload::text(input, "pattern");
        if (pattern == nullptr)
            return std::nullopt;
        std::string kind = (name == "Glob" || name == "glob") ? "Find" : "Search";
        return ToolDetail::Search{std::move(kind), *pattern, optionalText(input, "path")};
    }
    if (isOneOf(name, {"WebFetch", "web_fetch", "webfetch"})) {
        // The prompt stands in as the target only when there is no "url" text.
        const std::string* target = firstText(input, {"url", "prompt"});
        if (target == nullptr)
            return std::nullopt;
        return ToolDetail::Web{"Fetch", *target};
    }
    if (isOneOf(name, {"WebSearch", "google_web_search", "websearch"})) {
        const std::string* query = payload::text(input, "query");
        if (query == nullptr)
            return std::nullopt;
        return ToolDetail::Web{"Search the web for", *query};
    }
    if (isOneOf(name, {"Task", "Agent", "subagent"})) {
        const std::string* purpose = payload::text(input, "description");
        if (purpose == nullptr)
            return std::nullopt;
        // The agent's kind sits under a different key for "subagent". It is optional and defaults
        // to "agent"; the description is what the call cannot do without.
        const char* kindKey = name == "subagent" ? "agent" : "subagent_type";
        return ToolDetail::Agent{optionalText(input, kindKey).value_or("agent"), *purpose};
    }
    if (name == "mcp__ccd_turn__wrap_up") {
        auto box = NextStepBox::parse(input, "");
        if (!box)
            return std::nullopt;
        return ToolDetail::NextStep{std::move(*box)};
    }
    // An unlisted name and a listed one with unusable input give the same empty result, so parse
    // treats both alike.
    return std::nullopt;
}

}  // namespace

// Always yields a detail: what known cannot type becomes Other.
ToolDetail ToolDetail::parse(std::string_view toolName, const json& input, Texts texts) {
    // Input that is not an object is read as an empty one. Being a named static of the same type
    // as input, it lets the reference below bind to either without copying the JSON.
    static const json kEmpty = json::object();
    const json& object = input.is_object() ? input : kEmpty;
    if (auto detail = known(toolName, object, Clipper{texts}))
        return std::move(*detail);
    // Keeps the raw tool name beside the display name, and the parameters of the same object that
    // known was given.
    return ToolDetail::Other{std::string(toolName), ToolNaming::display(toolName),
                             ToolParameter::flatten(object)};
}

}  // namespace brimlatch
