// Lines of a Claude Code transcript as the agent writes them, for tests that
// follow a real transcript file while they append to it.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <string_view>

namespace brimlatch::testing::ClaudeLines {

using nlohmann::json;

// dump() escapes line breaks inside strings, so a record always takes exactly one line, and the
// newline added here marks it as complete.
inline std::string line(const json& record) {
    return record.dump() + "\n";
}

// The counter is shared by the whole test program, so every record gets a fresh uuid and message
// id. Their numbers depend on what ran earlier; tests should not expect a particular one.
inline json assistantRecord(json content, const std::string& stamp) {
    static int made = 0;
    ++made;
    return {{"type", "assistant"},
            {"uuid", "a-" + std::to_string(made)},
            {"timestamp", stamp},
            {"message",
             {{"id", "msg_" + std::to_string(made)},
              {"role", "assistant"},
              {"model", "claude-opus-4-7"},
              {"content", std::move(content)}}}};
}

// The uuid comes from the text, so the same prompt written twice repeats its uuid. The default
// stamps of these helpers rise from prompt (second 0) through reply, tool use and tool result (3)
// to the final reply (9), which keeps a turn written in that order chronological.
inline std::string prompt(const std::string& text,
                          const std::string& stamp = "2026-05-09T10:00:00Z") {
    return line({{"type", "user"},
                 {"uuid", "u-" + text},
                 {"timestamp", stamp},
                 {"message", {{"role", "user"}, {"content", text}}}});
}

// The explicit json::array keeps the single text block inside a list. Unlike finalReply, the
// record has no stop_reason, so it does not mark the turn as ended.
inline std::string reply(const std::string& text,
                         const std::string& stamp = "2026-05-09T10:00:01Z") {
    return line(assistantRecord(json::array({{{"type", "text"}, {"text", text}}}), stamp));
}

/// The assistant's closing words of a turn.
inline std::string finalReply(const std::string& text,
                              const std::string& stamp = "2026-05-09T10:00:09Z") {
    json record = assistantRecord(json::array({{{"type", "text"}, {"text", text}}}), stamp);
    record["message"]["stop_reason"] = "end_turn";
    return line(record);
}

// `id` is the link to the outcome: pass the same one to toolResult to close this call.
inline std::string toolUse(const std::string& id, const std::string& command,
                           const std::string& stamp = "2026-05-09T10:00:02Z") {
    return line(assistantRecord(json::array({{{"type", "tool_use"},
                                              {"id", id},
                                              {"name", "Bash"},
                                              {"input", {{"command", command}}}}}),
                                stamp));
}

// A tool's result travels in a record of type "user", as a prompt does; only the tool_result block
// in its content tells them apart.
inline std::string toolResult(const std::string& id,
                              const std::string& stamp = "2026-05-09T10:00:03Z") {
    return line(
        {{"type", "user"},
         {"uuid", "r-" + id},
         {"timestamp", stamp},
         {"message",
          {{"role", "user"},
           {"content",
            json::array({{{"type", "tool_result"}, {"tool_use_id", id}, {"content", "ok"}}})}}}});
}

// Written as a plain user message whose fixed text is the only sign of the interruption. The uuid
// is built from the stamp, so two interruptions in one file need different stamps to stay
// distinct.
inline std::string interrupted(const std::string& stamp = "2026-05-09T10:00:04Z") {
    return line({{"type", "user"},
                 {"uuid", "i-" + stamp},
                 {"timestamp", stamp},
                 {"message", {{"role", "user"}, {"content", "[Request interrupted by user]"}}}});
}

// An assistant record with null content; the flag and the error field carry the meaning, so a
// reader must not expect content blocks here.
inline std::string apiError(const std::string& error,
                            const std::string& stamp = "2026-05-09T10:00:05Z") {
    json record = assistantRecord(nullptr, stamp);
    record["isApiErrorMessage"] = true;
    record["error"] = error;
    return line(record);
}

// Takes raw bytes rather than a record, so a test can also write part of a line. Each call opens
// the file anew, creates it if needed and adds at its end, leaving earlier content alone.
inline void append(const std::filesystem::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

}  // namespace brimlatch::testing::ClaudeLines
