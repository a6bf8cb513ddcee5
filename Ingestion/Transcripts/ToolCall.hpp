// One tool call an agent made, as the conversation shows it: its family, a
// one-line target, the full target, the agent's stated purpose, the lines it
// changes, what to show when it is opened, and its outcome.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Core/Payload/EditHunk.hpp"
#include "Core/Payload/TaskPlan.hpp"
#include "Core/Payload/ToolParameter.hpp"
#include "Core/Session/FileChange.hpp"

namespace brimlatch {

struct ToolCall {
    enum class Kind {
        read,
        search,
        list,
        edit,
        write,
        run,
        web,
        helper,
        plan,
        ask,
        mcp,
        image,
        other
    };

    struct Detail {
        struct Command {
            std::string text;
            friend bool operator==(const Command&, const Command&) = default;
        };
        struct Diff {
            std::string path;
            std::vector<EditHunk> hunks;
            friend bool operator==(const Diff&, const Diff&) = default;
        };
        struct UnifiedDiff {
            std::string path;
            std::string text;
            friend bool operator==(const UnifiedDiff&, const UnifiedDiff&) = default;
        };
        struct File {
            std::string path;
            std::string content;
            friend bool operator==(const File&, const File&) = default;
        };
        struct Parameters {
            std::vector<ToolParameter> parameters;
            friend bool operator==(const Parameters&, const Parameters&) = default;
        };

        std::variant<Command, Diff, UnifiedDiff, File, Parameters> value;
        friend bool operator==(const Detail&, const Detail&) = default;
    };

    struct Result {
        std::optional<std::string> output;
        bool isError = false;
        std::optional<double> duration;
        std::optional<std::int64_t> exitCode;
        friend bool operator==(const Result&, const Result&) = default;
    };

    std::optional<std::string> id;
    std::string name;
    Kind kind = Kind::other;
    std::string target;
    std::optional<std::string> fullTarget;
    std::optional<std::string> purpose;
    std::optional<std::int64_t> added;
    std::optional<std::int64_t> removed;
    std::optional<Detail> detail;
    std::optional<std::string> helperType;
    std::optional<TaskPlan::Update> planUpdate;
    std::optional<Result> result;

    friend bool operator==(const ToolCall&, const ToolCall&) = default;

    /// Builds a call from a tool name and its input object. Never fails: an
    /// input it cannot interpret still gives a call of kind `other` or `mcp`.
    static ToolCall make(std::string_view name, const nlohmann::json& input,
                         const std::optional<std::string>& id);

    /// The file an edit or a write names, with the lines it adds and
    /// removes; absent for any other call.
    std::optional<FileChange> changedFile() const;

    /// The first non-empty line of `text`, spaces and tabs trimmed; `text`
    /// itself when it has no non-empty line.
    static std::string oneLine(std::string_view text);

    /// What the call does, as a running call ("Reading") or a finished one
    /// ("Read").
    std::string_view verb(bool finished) const;

    static std::string_view rawValue(Kind kind);
    static std::optional<Kind> kindFromRawValue(std::string_view raw);
};

}  // namespace brimlatch
