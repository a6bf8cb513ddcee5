/*
 * Turns a desktop app tool call into the sentence shown on the card, and that into a session
 * status. parse takes the MCP tool name and its JSON input, has known pick a function by server
 * name, and that function matches the tool and builds an approval or a question. Fields reads the
 * input leniently: a missing, blank or wrongly typed value comes back as nothing, and the sentence
 * uses a general phrase or drops that part. A tool that no function recognises also comes back as
 * nothing, which parse turns into a general approval. status later converts the finished ask.
 */
#include "Core/Session/ClaudeDesktopAsk.hpp"

#include <charconv>
#include <nlohmann/json.hpp>

#include "Core/Coding/PayloadValue.hpp"
#include "Core/Text/Graphemes.hpp"
#include "Core/Text/PathText.hpp"
#include "Core/Text/Regex.hpp"
#include "Core/Text/Unicode.hpp"

namespace brimlatch {

using nlohmann::json;

namespace {

// Ends in a space, so the text joined to it by withP has to start directly with a lower-case verb.
constexpr std::string_view P = "Claude wants to ";

// Readers of the tool input's fields.
class Fields {
  public:
    // Keeps a reference, not a copy, so the JSON must outlive this object.
    explicit Fields(const json& input) : input_(input) {}

    // Blank text counts as missing, so callers never put an empty name into a sentence. Pass
    // clamped for text that goes on the card, and leave it off where the full value matters, such
    // as a path or a command.
    std::optional<std::string> string(const char* key, bool clamped) const {
        const std::string* raw = payload::text(input_, key);
        if (raw == nullptr)
            return std::nullopt;
        std::string_view trimmed = unicode::trimmedWhitespaceAndNewlines(*raw);
        if (trimmed.empty())
            return std::nullopt;
        if (!clamped)
            return std::string(trimmed);
        // The 79 kept and the single ellipsis add up to the limit of 80.
        return graphemes::clipped(trimmed, 80, 79, "…");
    }

    // Clips before adding the quotation marks, so a long title still gets its closing mark.
    std::optional<std::string> quoted(const char* key) const {
        auto text = string(key, true);
        if (!text)
            return std::nullopt;
        return "“" + *text + "”";
    }

    // Gives the size of the first key that holds a non-empty array; sizes are not added up. With
    // "session_ids" empty and three entries under "ids" the result is 3. Without such an array it
    // is 1, so the result is never 0 and the caller can word it as a single item.
    std::size_t count(std::initializer_list<const char*> keys) const {
        for (const char* key : keys) {
            const json* value = payload::member(input_, key);
            if (value != nullptr && value->is_array() && !value->empty())
                return value->size();
        }
        return 1;
    }

    // Keeps missing apart from false. Callers compare with == true or == false, and that choice
    // decides which wording a missing value gets.
    std::optional<bool> boolean(const char* key) const {
        return payload::boolean(payload::member(input_, key));
    }

    // Accepts a JSON number or a string that is entirely a decimal integer. "+14" and "14" both
    // give 14, while "14 days", " 14" and an empty string give nothing, as does a value too large
    // for 64 bits.
    std::optional<std::int64_t> integer(const char* key) const {
        const json* value = payload::member(input_, key);
        if (value == nullptr || value->is_boolean())
            return std::nullopt;
        if (value->is_number())
            return payload::wholeNumber(value);
        const std::string* text = payload::text(value);
        if (text == nullptr)
            return std::nullopt;
        std::string_view digits = *text;
        // std::from_chars does not accept a leading plus, so it is removed here. The check for a
        // minus after it is needed because "+-5" would otherwise be read as -5.
        if (digits.starts_with('+')) {
            digits.remove_prefix(1);
            if (digits.starts_with('-'))
                return std::nullopt;
        }
        std::int64_t result = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), result);
        // from_chars stops quietly at the first character that is not a digit, so the end position
        // has to be compared too.
        if (error != std::errc() || end != digits.data() + digits.size())
            return std::nullopt;
        return result;
    }

    // Reads the path unclipped, because clipping would cut off its end, which is the part wanted
    // here. When no usable last component is left, as for the root "/", the whole text is returned
    // instead.
    std::optional<std::string> fileName(const char* key) const {
        auto text = string(key, false);
        if (!text)
            return std::nullopt;
        std::string last = PathText::lastPathComponent(*text);
        if (last.empty() || last == "/")
            return text;
        return last;
    }

    // Words a setting's value for the card: true becomes "on", and "very_high" becomes "very
    // high". Null, arrays and objects give nothing, so the caller leaves the value out of the
    // sentence.
    std::optional<std::string> display(const char* key) const {
        const json* value = payload::member(input_, key);
        if (value == nullptr)
            return std::nullopt;
        if (value->is_boolean())
            return value->get<bool>() ? "on" : "off";
        if (value->is_number())
            return payload::numberText(*value);
        if (value->is_string()) {
            auto text = string(key, true);
            if (!text)
                return std::nullopt;
            return unicode::replacingAll(*text, "_", " ");
        }
        return std::nullopt;
    }

    // Searches anywhere in the URL, so a path such as "/pull/123/files" gives "PR #123". The
    // pattern is static, so it is built once and not on each call.
    std::optional<std::string> pullRequest() const {
        static const Regex pattern("/pull/(\\d+)");
        auto url = string("url", false);
        if (!url)
            return std::nullopt;
        auto match = pattern.search(*url);
        if (!match)
            return std::nullopt;
        return "PR #" + std::string(match->text(*url, 1));
    }

  private:
    const json& input_;
};

std::string orElse(const std::optional<std::string>& value, std::string_view fallback) {
    return value ? *value : std::string(fallback);
}

// The parameter order differs from the field order: waits comes before detail here because it is
// passed more often, but the braces must follow the struct, where waitsOnCall is last.
ClaudeDesktopAsk approval(std::string summary, bool waits = false,
                          std::optional<ToolDetail> detail = std::nullopt) {
    return ClaudeDesktopAsk{std::move(summary), ClaudeDesktopAsk::Kind::approval(),
                            std::move(detail), waits};
}

// A question always sets waitsOnCall and never carries a tool detail.
ClaudeDesktopAsk question(std::string summary, std::vector<std::string> options) {
    return ClaudeDesktopAsk{std::move(summary),
                            ClaudeDesktopAsk::Kind::question(std::move(options)), std::nullopt,
                            true};
}

std::string withP(std::string_view rest) {
    return std::string(P) + std::string(rest);
}

std::optional<ClaudeDesktopAsk> session(std::string_view tool, const Fields& f) {
    if (tool == "start_session") {
        auto title = f.quoted("title");
        // A missing "initiation" compares unequal to "offer", so the call is then worded as an
        // approval.
        if (f.string("initiation", true) == "offer") {
            return question(title ? "New session for " + *title + ", or do it here?"
                                  : "New session, or do it here?",
                            {"New session", "Do it here"});
        }
        return approval(title ? withP("start a new session, " + *title)
                              : withP("start a new session"));
    }
    if (tool == "hand_off_to_session") {
        auto title = f.quoted("title");
        return approval(title ? withP("hand this work to a new session, " + *title)
                              : withP("hand this work to a new session"));
    }
    if (tool == "move_to_cloud")
        return approval(withP("move this session to the cloud"), true);
    return std::nullopt;
}

std::optional<ClaudeDesktopAsk> sessionManagement(std::string_view tool, const Fields& f) {
    if (tool == "delete_session") {
        std::size_t n = f.count({"session_ids", "ids"});
        // count returns at least 1, so below 2 means exactly one or an unknown number, and no
        // figure is shown. Three ids give "Claude wants to delete 3 sessions".
        return approval(
            n < 2 ? withP("delete a session") : withP("delete " + std::to_string(n) + " sessions"),
            true);
    }
    if (tool == "set_session_title") {
        auto title = f.quoted("title");
        return approval(title ? withP("rename a session to " + *title) : withP("rename a session"));
    }
    // Tools whose sentence takes nothing from the input. Names must match exactly, and none of
    // these approvals sets waitsOnCall; a tool that needs either has to get its own branch above.
    static const std::pair<std::string_view, std::string_view> fixed[] = {
        {"archive_session", "archive a session"},
        {"unarchive_session", "unarchive a session"},
        {"stop_session", "stop another session"},
        {"clear_session", "clear another session’s conversation"},
        {"send_message", "message another session"},
        {"set_session_permission_mode", "change a session’s permission mode"},
        {"set_session_model", "change a session’s model"},
        {"set_session_effort", "change a session’s effort"},
        {"set_session_fast_mode", "change a session’s fast mode"},
        {"set_session_output_style", "change a session’s output style"},
        {"set_remote_control", "change Remote Control for a session"},
    };
    for (const auto& [name, rest] : fixed) {
        if (tool == name)
            return approval(withP(rest));
    }
    return std::nullopt;
}

std::optional<ClaudeDesktopAsk> pullRequests(std::string_view tool, const Fields& f) {
    auto pr = f.pullRequest();
    if (tool == "set_monitor") {
        std::string target = orElse(pr, "this PR");
        // Only an explicit true is announced as turning Auto-fix on. False and missing share the
        // neutral wording.
        return approval(f.boolean("auto_fix") == true
                            ? withP("turn on Auto-fix for " + target)
                            : withP("change how Claude watches " + target));
    }
    if (tool == "set_auto_merge") {
        std::string target = orElse(pr, "this PR");
        // The default is the reverse of the one for auto_fix: a missing "enabled" reads as turning
        // auto-merge on, and only an explicit false reads as off.
        return approval(f.boolean("enabled") == false ? withP("turn off auto-merge for " + target)
                                                      : withP("turn on auto-merge for " + target));
    }
    if (tool == "bind_pr")
        return approval(withP("link " + orElse(pr, "a PR") + " to this session"));
    if (tool == "unbind_pr") {
        return approval(withP("unlink " + orElse(pr, "a PR") + " from this session"));
    }
    return std::nullopt;
}

std::optional<ClaudeDesktopAsk> host(std::string_view tool, const Fields& f) {
    if (tool == "open_in_editor") {
        return approval(withP("open " + orElse(f.fileName("path"), "a file") + " in your editor"));
    }
    if (tool == "reveal_path") {
        return approval(withP("show " + orElse(f.fileName("path"), "a file") + " in Finder"));
    }
    if (tool == "request_keep_awake") {
        return approval(f.string("until", true) == "turn_end"
                            ? withP("keep your Mac awake until this turn ends")
                            : withP("keep your Mac awake"));
    }
    if (tool == "clean_up_worktrees") {
        // Built up in pieces: 14 days with uncommitted work included gives "Claude wants to clean
        // up worktrees older than 14 days, uncommitted work included". Only the uncommitted case
        // sets waitsOnCall.
        std::string summary = withP("clean up worktrees");
        if (auto days = f.integer("older_than_days")) {
            summary += " older than " + std::to_string(*days) + " days";
        }
        bool uncommitted = f.boolean("include_uncommitted") == true;
        if (uncommitted)
            summary += ", uncommitted work included";
        return approval(std::move(summary), uncommitted);
    }
    if (tool == "discard_kept_worktree")
        return approval(withP("discard a kept worktree"), true);
    if (tool == "sync_with_base_branch") {
        // Checked before "base", so a call that has both is described as an abort.
        if (f.boolean("abort") == true)
            return approval(withP("abort a merge in progress"));
        return approval(withP("sync with " + orElse(f.string("base", true), "the base branch")));
    }
    return std::nullopt;
}

std::optional<ClaudeDesktopAsk> settings(std::string_view tool, const Fields& f) {
    if (tool != "set_setting")
        return std::nullopt;
    auto key = f.string("key", true);
    if (!key)
        return approval(withP("change a Claude setting"), true);
    // Key "dark_mode" with value true gives "Claude wants to change the Claude setting “dark mode”
    // to on". Both approvals in this function set waitsOnCall.
    std::string summary =
        withP("change the Claude setting “" + unicode::replacingAll(*key, "_", " ") + "”");
    if (auto value = f.display("value"))
        summary += " to " + *value;
    return approval(std::move(summary), true);
}

std::optional<ClaudeDesktopAsk> directory(std::string_view tool, const Fields& f) {
    if (tool == "request_directory") {
        // With a path the sentence names the folder and does not set waitsOnCall. Without one, the
        // user is told to pick a folder and the ask waits.
        if (auto name = f.fileName("path"))
            return approval(withP("access " + *name));
        return approval("Pick a folder for Claude", true);
    }
    if (tool == "change_directory") {
        return approval(
            withP("move this session to " + orElse(f.fileName("path"), "another folder")));
    }
    if (tool == "propose_branch") {
        auto suggested = f.quoted("suggested");
        return question(suggested ? "New branch " + *suggested + ", or stay on this one?"
                                  : "New branch, or stay on this one?",
                        {"New branch", "Stay"});
    }
    return std::nullopt;
}

std::optional<ClaudeDesktopAsk> terminal(std::string_view tool, const Fields& f) {
    if (tool == "run_in_terminal") {
        std::optional<ToolDetail> detail;
        // The command is trimmed but not clipped, and travels in the detail rather than in the
        // summary. Without a command the detail stays empty.
        if (auto command = f.string("command", false)) {
            detail = ToolDetail::Bash{*command, std::nullopt, false};
        }
        return approval(withP("run a command in a Claude terminal tab"), false, std::move(detail));
    }
    if (tool == "open_terminal_tab")
        return approval(withP("open a Claude terminal tab"));
    return std::nullopt;
}

std::optional<ClaudeDesktopAsk> scheduledTasks(std::string_view tool, const Fields& f) {
    if (tool == "create_scheduled_task") {
        auto title = f.quoted("title");
        return approval(title ? withP("schedule " + *title) : withP("schedule a task"));
    }
    // Shared by the three branches below: a taskId of "daily" gives "Claude wants to run “daily”
    // now".
    std::string task = orElse(f.quoted("taskId"), "a scheduled task");
    if (tool == "update_scheduled_task")
        return approval(withP("change " + task));
    if (tool == "delete_scheduled_task")
        return approval(withP("delete " + task));
    if (tool == "run_scheduled_task")
        return approval(withP("run " + task + " now"));
    return std::nullopt;
}

// Server names are compared exactly. A new server needs a branch here, and also has to pass
// isAppOwned, or parse returns before reaching this function.
std::optional<ClaudeDesktopAsk> known(std::string_view server, std::string_view tool,
                                      const json& input) {
    Fields f(input);
    if (server == "ccd_session")
        return session(tool, f);
    if (server == "ccd_session_mgmt")
        return sessionManagement(tool, f);
    if (server == "ccd_pr")
        return pullRequests(tool, f);
    if (server == "ccd_host")
        return host(tool, f);
    if (server == "ccd_settings")
        return settings(tool, f);
    if (server == "ccd_directory")
        return directory(tool, f);
    if (server == "ccd_connectors") {
        if (tool == "set_session_connector_enabled") {
            return approval(withP("change a connector for this session"));
        }
        if (tool == "reconnect_session_connector")
            return approval(withP("reconnect a connector"));
        return std::nullopt;
    }
    if (server == "terminal")
        return terminal(tool, f);
    if (server == "scheduled-tasks")
        return scheduledTasks(tool, f);
    // Does not look at the tool, so every tool of this server gets the same sentence.
    if (server == "ccd_sidebar")
        return approval(withP("change Claude’s sidebar"));
    return std::nullopt;
}

}  // namespace

std::optional<std::pair<std::string, std::string>> ClaudeDesktopAsk::split(
    std::string_view toolName) {
    constexpr std::string_view kPrefix = "mcp__";
    if (!toolName.starts_with(kPrefix))
        return std::nullopt;
    std::string_view rest = toolName.substr(kPrefix.size());
    // The first "__" ends the server name, so later ones stay in the tool: "mcp__a__b__c" gives
    // "a" and "b__c". "mcp__a" has no separator and "mcp____b" has an empty server, so both give
    // nothing.
    std::size_t separator = rest.find("__");
    if (separator == std::string_view::npos)
        return std::nullopt;
    std::string_view server = rest.substr(0, separator);
    std::string_view tool = rest.substr(separator + 2);
    if (server.empty() || tool.empty())
        return std::nullopt;
    return std::pair{std::string(server), std::string(tool)};
}

bool ClaudeDesktopAsk::isAppOwned(std::string_view toolName) {
    auto parts = split(toolName);
    if (!parts)
        return false;
    const std::string& server = parts->first;
    // The prefix also admits "ccd_" servers that known has no branch for; parse gives those the
    // general approval. The other two names must match in full.
    return server.starts_with("ccd_") || server == "terminal" || server == "scheduled-tasks";
}

std::optional<ClaudeDesktopAsk> ClaudeDesktopAsk::parse(std::string_view toolName,
                                                        const json& input) {
    // Has to come before the split below is dereferenced: isAppOwned is true only when split
    // succeeded.
    if (!isAppOwned(toolName))
        return std::nullopt;
    // Stands in for input that is not an object, such as null or an array, so the readers find no
    // fields and the general phrases are used. It is static, so the reference taken below stays
    // valid.
    static const json kEmpty = json::object();
    const json& object = input.is_object() ? input : kEmpty;
    auto [server, tool] = *split(toolName);
    if (auto ask = known(server, tool, object))
        return ask;
    // Reached for an owned server with an unrecognised tool. The summary is general, so the detail
    // parsed from the full tool name says what the call does.
    return approval("Waiting in Claude", false, ToolDetail::parse(toolName, object));
}

SessionStatus ClaudeDesktopAsk::status() const {
    // get_if gives null when the ask is an approval, which then falls through to the permission
    // request. Only that path passes on the detail; a question passes its summary and its option
    // labels in their given order.
    if (const auto* asked = std::get_if<Kind::Question>(&kind.value)) {
        AgentQuestion question{summary, {}, std::nullopt, false};
        for (const std::string& label : asked->options) {
            question.options.push_back(QuestionOption{label, std::nullopt});
        }
        return SessionStatus::waitingForInput(AgentInquiry{{std::move(question)}, std::nullopt});
    }
    return SessionStatus::needsPermission(PermissionRequest{"Claude", summary, detail, false});
}

}  // namespace brimlatch
