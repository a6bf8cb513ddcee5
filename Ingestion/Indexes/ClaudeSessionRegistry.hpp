// The small record each running Claude Code process keeps of itself in the
// "sessions" folder of Claude Code's configuration folder: one "<pid>.json"
// per process. The remote monitors list that folder on a machine and read the
// records; here only a file name and a file's bytes are read, no file access.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Shared/Text/Date.hpp"

namespace brimlatch::ClaudeSessionRegistry {

struct Entry {
    /// A coarse status: "busy", "idle" (or "shell"), "waiting", or any other
    /// text kept as written.
    struct Other {
        std::string text;
        friend bool operator==(const Other&, const Other&) = default;
    };
    struct Busy {
        friend bool operator==(const Busy&, const Busy&) = default;
    };
    struct Idle {
        friend bool operator==(const Idle&, const Idle&) = default;
    };
    struct Waiting {
        friend bool operator==(const Waiting&, const Waiting&) = default;
    };
    using Status = std::variant<Other, Busy, Idle, Waiting>;

    int64_t pid = 0;
    std::string sessionID;
    std::optional<std::string> cwd;
    std::optional<Date> startedAt;
    /// An opaque stamp of the process's start.
    std::optional<std::string> processStart;
    std::optional<std::string> version;
    std::optional<std::string> kind;
    /// How Claude Code was started.
    std::optional<std::string> entrypoint;
    std::optional<Status> status;
    std::optional<std::string> waitingFor;
    std::optional<Date> statusUpdatedAt;

    friend bool operator==(const Entry&, const Entry&) = default;
};

/// One record file's bytes; nothing when they are not a JSON object with a
/// positive "pid" and a safe "sessionId". Other members that are missing or
/// of another type only leave their field empty.
std::optional<Entry> parse(std::string_view data);

/// The process id of a file name "<decimal>.json"; nothing for any other
/// name or a number too large. "0.json" gives 0: callers decide.
std::optional<int64_t> pid(std::string_view fileName);

/// Whether an identifier read from a machine is safe to use in paths and
/// commands: 1 to 64 characters, each an ASCII hexadecimal digit or "-". The
/// remote monitors apply it to Claude Code and Codex identifiers alike.
/// Full-width digits are refused: they are not what these tools write, and
/// they would not survive as file-name characters on every remote shell.
bool isSafeThreadID(std::string_view identifier);

}  // namespace brimlatch::ClaudeSessionRegistry
