// The one typed description of an agent's tool call that the rest of the
// system understands without knowing the engine: a shell command, an edit, a
// write, a question, a plan, a read, a search, a web access, a subagent
// launch, a next-step box, or anything else as a list of parameters.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Core/Payload/AgentQuestion.hpp"
#include "Core/Payload/EditHunk.hpp"
#include "Core/Payload/NextStepBox.hpp"
#include "Core/Payload/ToolParameter.hpp"

namespace brimlatch {

struct ToolDetail {
    struct Bash {
        std::string command;
        std::optional<std::string> purpose;
        bool background = false;
        friend bool operator==(const Bash&, const Bash&) = default;
    };
    struct Edit {
        std::string path;
        std::vector<EditHunk> hunks;
        friend bool operator==(const Edit&, const Edit&) = default;
    };
    struct Write {
        std::string path;
        std::string content;
        /// Lines of the whole text written, even when `content` was clipped.
        std::int64_t lineCount = 1;
        friend bool operator==(const Write&, const Write&) = default;
    };
    struct Question {
        AgentInquiry inquiry;
        friend bool operator==(const Question&, const Question&) = default;
    };
    struct Plan {
        std::string markdown;
        friend bool operator==(const Plan&, const Plan&) = default;
    };
    struct Read {
        std::string path;
        friend bool operator==(const Read&, const Read&) = default;
    };
    struct Search {
        std::string kind;  // a display verb: "Search", "Find"
        std::string pattern;
        std::optional<std::string> path;
        friend bool operator==(const Search&, const Search&) = default;
    };
    struct Web {
        std::string kind;  // "Fetch", "Search the web for"
        std::string target;
        friend bool operator==(const Web&, const Web&) = default;
    };
    struct Agent {
        std::string kind;  // the subagent type
        std::string purpose;
        friend bool operator==(const Agent&, const Agent&) = default;
    };
    struct NextStep {
        NextStepBox box;
        friend bool operator==(const NextStep&, const NextStep&) = default;
    };
    struct Other {
        std::string toolName;
        std::string display;
        std::vector<ToolParameter> parameters;
        friend bool operator==(const Other&, const Other&) = default;
    };

    using Value =
        std::variant<Bash, Edit, Write, Question, Plan, Read, Search, Web, Agent, NextStep, Other>;
    Value value;

    /// An empty `Bash` detail (the first case), as the decoder starts from.
    ToolDetail();
    template <class Case>
    requires std::is_constructible_v<Value, Case&&> ToolDetail(Case&& detail)
        : value(std::forward<Case>(detail)) {}

    friend bool operator==(const ToolDetail&, const ToolDetail&) = default;

    template <class Case>
    const Case* as() const {
        return std::get_if<Case>(&value);
    }

    /// Whether long texts (commands, edits, written content, plans) are
    /// clipped for showing or kept whole, for counting what they change.
    enum class Texts { clipped, whole };

    /// Reads one tool call as an engine reports it. Never fails: an unknown
    /// tool or unusable input gives `Other`.
    static ToolDetail parse(std::string_view toolName, const nlohmann::json& input,
                            Texts texts = Texts::clipped);

    /// One line saying what the call will do; empty only when the agent gave
    /// an empty text for the part shown.
    std::string title() const;

    /// A warning about a dangerous command or about overwriting an existing
    /// file; only `Bash` and `Write` can carry one.
    std::optional<std::string> riskNote() const;
};

void to_json(nlohmann::json& j, const ToolDetail& value);
void from_json(const nlohmann::json& j, ToolDetail& value);

}  // namespace brimlatch
