// A Claude Code transcript shaped like the ones agents write in long sessions,
// generated instead of committed: most of its bytes are large tool results
// (with the copy Claude Code keeps in "toolUseResult"), base64 images and
// signed thinking, between prompts, replies, helper (sidechain) lines,
// progress and hook lines, compactions and the odd CRLF line ending.
// Deterministic for a seed, so runs compare.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

namespace brimlatch::bench {

// Writes JSON Lines text by simulating turns: a prompt, two to seven tool calls and a closing
// reply, with a compaction after each twelfth turn. Records begun by head pass through emit, which
// stamps them and keeps their uuid for the next head to use as the parent, so a record must be
// emitted before another is begun. One random engine feeds every choice, so an added, dropped or
// reordered draw changes what follows it. The clock, turn count and parent carry on into a second
// generate call.
class RealisticTranscript {
  public:
    explicit RealisticTranscript(std::uint64_t seed = 1) : random_(seed) {}

    /// Whole lines, at least `bytes` of them in all.
    std::string generate(std::size_t bytes) {
        std::string text;
        // One turn can be larger than the spare MiB: a screenshot call alone holds its image
        // twice, at least 500,000 bytes. The string then grows again, which costs a copy but
        // changes no output.
        text.reserve(bytes + (1u << 20));
        // Size is checked between turns, so the last turn is finished and the text ends in a line
        // break. Zero bytes gives an empty string.
        while (text.size() < bytes) {
            turn(text);
        }
        return text;
    }

  private:
    using json = nlohmann::json;

    // The engine's sequence is fixed by the C++ standard, while the results of its distributions
    // are not, so a plain remainder gives the same numbers with different standard libraries. The
    // result is 0 to below - 1; below must not be zero.
    std::uint64_t next(std::uint64_t below) { return random_() % below; }
    bool chance(std::uint64_t oneIn) { return next(oneIn) == 0; }

    std::string timestamp() {
        // Moves on 1 to 20 seconds, so the random milliseconds cannot put two records out of
        // order. From 36000, a step of 5 gives 36005: 10 hours, 0 minutes, 5 seconds, written
        // T10:00:05.
        seconds_ += 1 + next(20);
        char text[40];
        const std::uint64_t s = seconds_ % 60, m = seconds_ / 60 % 60, h = seconds_ / 3600 % 24;
        std::snprintf(text, sizeof text, "2025-06-01T%02u:%02u:%02u.%03uZ", unsigned(h),
                      unsigned(m), unsigned(s), unsigned(next(1000)));
        return text;
    }

    std::string uuid() {
        static constexpr char hex[] = "0123456789abcdef";
        // The x places take 30 random hex digits. The fixed 4 and 8 stay, as they mark a version 4
        // UUID and its variant.
        std::string id = "xxxxxxxx-xxxx-4xxx-8xxx-xxxxxxxxxxxx";
        for (char& c : id) {
            if (c == 'x') {
                c = hex[next(16)];
            }
        }
        return id;
    }

    std::string base64(std::size_t length) {
        static constexpr char alphabet[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        // The length counts characters, not decoded bytes, and no padding is added. None of these
        // characters needs a JSON escape, so the line grows by just this length.
        std::string text(length, 'A');
        for (char& c : text) {
            c = alphabet[next(64)];
        }
        return text;
    }

    // Source and log lines with the characters that need escaping in JSON:
    // quotes, backslashes, tabs, and some text beyond ASCII.
    std::string prose(std::size_t length) {
        static const char* const pieces[] = {
            "    if (depth > maximumDepth) {\n",
            "        return std::nullopt;\n",
            "\tconst auto path = \"C:\\\\build\\\\out\";\n",
            "[  FAILED  ] Parser.ReadsNestedLists (12 ms)\n",
            "expected 3 items, got 2 \xe2\x80\x94 see list.cpp:41\n",
            "// caf\xc3\xa9 cr\xc3\xa8me: the na\xc3\xafve reader stops here \xf0\x9f\x99\x82\n",
            "Running 128 tests from 14 test suites.\n",
            "  \"name\": \"parser\", \"version\": \"1.4.2\",\n",
            "The nested list test fails because the depth check compares with 1. ",
            "I will read the reader first, then change the check and run the suite again. ",
        };
        std::string text;
        text.reserve(length + 80);
        // Whole pieces are added, so the text may pass the length (by less than the 80 spare
        // bytes) but no multi-byte character is cut. A cut one would make dump throw, as it
        // rejects invalid UTF-8.
        while (text.size() < length) {
            text += pieces[next(std::size(pieces))];
        }
        return text;
    }

    json head(const char* type, bool sidechain = false) {
        json record{{"parentUuid", parent_.empty() ? json(nullptr) : json(parent_)},
                    {"isSidechain", sidechain},
                    {"userType", "external"},
                    {"cwd", "/home/me/src/app"},
                    {"sessionId", "5f1c9a0e-1d2b-4c3d-9e8f-0a1b2c3d4e5f"},
                    {"version", "2.1.3"},
                    {"gitBranch", "main"},
                    {"type", type}};
        return record;
    }

    void emit(std::string& text, json record) {
        const std::string id = uuid();
        if (!record.contains("uuid")) {
            record["uuid"] = id;
        }
        record["timestamp"] = timestamp();
        parent_ = record["uuid"].get<std::string>();
        // The library keeps object keys sorted, so a reader meets the large message and
        // toolUseResult before type and uuid. Line breaks inside strings come out escaped, which
        // leaves one record on one line.
        text += record.dump();
        text += chance(12) ? "\r\n" : "\n";
    }

    json usage() {
        return {{"input_tokens", 4 + next(20)},
                {"cache_creation_input_tokens", next(4000)},
                {"cache_read_input_tokens", 20000 + next(100000)},
                {"cache_creation",
                 {{"ephemeral_5m_input_tokens", next(4000)}, {"ephemeral_1h_input_tokens", 0}}},
                {"output_tokens", 40 + next(800)},
                {"service_tier", "standard"}};
    }

    void assistant(std::string& text, json content, const char* stop, bool sidechain = false) {
        json record = head("assistant", sidechain);
        record["requestId"] = "req_" + base64(24);
        record["message"] = {{"id", "msg_" + base64(24)},     {"type", "message"},
                             {"role", "assistant"},           {"model", "claude-opus-4-5-20251101"},
                             {"content", std::move(content)}, {"stop_reason", stop},
                             {"stop_sequence", nullptr},      {"usage", usage()}};
        emit(text, std::move(record));
    }

    void user(std::string& text, json content, json extra = json::object()) {
        json record = head("user");
        record["message"] = {{"role", "user"}, {"content", std::move(content)}};
        // Merges at the top level, so toolUseResult lands beside message, not inside it. A key in
        // both takes the value from extra; the default empty object changes nothing.
        record.update(extra);
        emit(text, std::move(record));
    }

    void helperLines(std::string& text) {
        json progress = head("progress");
        progress["data"] = {{"type", "hook_progress"},
                            {"hookEvent", "PostToolUse"},
                            {"hookName", "PostToolUse:Bash"},
                            {"command", "spindrel"}};
        progress["toolUseID"] = "toolu_" + base64(24);
        emit(text, std::move(progress));
        if (chance(2)) {
            json content = json::array({{{"type", "text"}, {"text", prose(400 + next(2000))}}});
            assistant(text, std::move(content), "end_turn", true);
        }
        if (chance(3)) {
            json system = head("system");
            system["subtype"] = "stop_hook_summary";
            system["hookCount"] = 1;
            system["hookInfos"] = json::array({{{"command", "spindrel"}}});
            system["level"] = "suggestion";
            emit(text, std::move(system));
        }
        if (chance(3)) {
            json snapshot{{"type", "file-history-snapshot"},
                          {"messageId", uuid()},
                          {"snapshot",
                           {{"messageId", uuid()},
                            {"trackedFileBackups",
                             {{"src/parser/List.cpp",
                               {{"backupFileName", base64(16) + "@v2"}, {"version", 2}}}}}}},
                          {"isSnapshotUpdate", false}};
            // Added without emit: a snapshot has no uuid, timestamp or parent of its own, and the
            // next record still links to the last emitted one.
            text += snapshot.dump();
            text += '\n';
        }
    }

    void toolCall(std::string& text, int n) {
        // Shared by the tool_use block and its tool_result, which is how a reader pairs the two
        // records.
        const std::string id = "toolu_" + base64(24);
        json thinking{{"type", "thinking"},
                      {"thinking", prose(1500 + next(5000))},
                      {"signature", base64(800 + next(2400))}};
        assistant(text, json::array({std::move(thinking)}), "tool_use");

        // Out of ten: 0 to 3 run a command, 4 to 6 read a file, 7 and 8 write one, 9 reads an
        // image. The names table below is indexed by the same number, so both must change
        // together.
        const std::uint64_t kind = next(10);
        json input;
        json result;
        json copy;
        // Drawn for all kinds, though writes and images leave it out. Drawing it inside the
        // branches would shift the random sequence and so the text after it.
        const std::string big = prose(60000 + next(80000));
        if (kind < 4) {
            input = {{"command", "ctest --output-on-failure -R Parser"},
                     {"description", "Run the parser tests"}};
            result = big;
            copy = {{"stdout", big}, {"stderr", ""}, {"interrupted", false}, {"isImage", false}};
        } else if (kind < 7) {
            input = {{"file_path", "/home/me/src/app/parser/List" + std::to_string(n) + ".cpp"}};
            result = big;
            copy = {{"type", "text"},
                    {"file",
                     {{"filePath", input["file_path"]},
                      {"content", big},
                      {"numLines", 2000},
                      {"startLine", 1},
                      {"totalLines", 2000}}}};
        } else if (kind < 9) {
            const std::string content = prose(2000 + next(20000));
            input = {{"file_path", "/home/me/src/app/parser/New" + std::to_string(n) + ".cpp"},
                     {"content", content}};
            result = "File created successfully at: " + input["file_path"].get<std::string>();
            copy = {{"type", "create"}, {"filePath", input["file_path"]}, {"content", content}};
        } else {
            input = {{"file_path", "/home/me/src/app/screenshot.png"}};
            const std::string image = base64(250000 + next(100000));
            result = json::array(
                {{{"type", "image"},
                  {"source", {{"type", "base64"}, {"media_type", "image/png"}, {"data", image}}}}});
            copy = {{"type", "image"},
                    {"file", {{"base64", image}, {"type", "image/png"}, {"originalSize", 412345}}}};
        }
        static const char* const names[] = {"Bash", "Bash", "Bash",  "Bash",  "Read",
                                            "Read", "Read", "Write", "Write", "Read"};
        json use{{"type", "tool_use"}, {"id", id}, {"name", names[kind]}, {"input", input}};
        json words{{"type", "text"}, {"text", prose(100 + next(400))}};
        assistant(text, json::array({std::move(words), std::move(use)}), "tool_use");
        user(text,
             json::array({{{"tool_use_id", id},
                           {"type", "tool_result"},
                           {"content", std::move(result)},
                           {"is_error", false}}}),
             {{"toolUseResult", std::move(copy)}});
        helperLines(text);
    }

    void turn(std::string& text) {
        // Counted before the check at the end, so the first compaction follows turn 12, the next
        // turn 24.
        ++turns_;
        std::string prompt = prose(100 + next(600));
        if (chance(5)) {
            // These breaks are inside the JSON string and come out escaped, unlike the raw CRLF
            // that emit puts after some records.
            prompt += "\r\nand keep the Windows line endings\r\n";
        }
        user(text, prompt);
        const int calls = 2 + static_cast<int>(next(6));
        // The number restarts with each turn, so file names such as List0.cpp can come back in
        // later turns.
        for (int n = 0; n < calls; ++n) {
            toolCall(text, n);
        }
        assistant(text, json::array({{{"type", "text"}, {"text", prose(300 + next(1500))}}}),
                  "end_turn");
        if (turns_ % 12 == 0) {
            json boundary = head("system");
            boundary["subtype"] = "compact_boundary";
            boundary["content"] = "Conversation compacted";
            boundary["compactMetadata"] = {{"trigger", "auto"}, {"preTokens", 160000}};
            emit(text, std::move(boundary));
            user(text, prose(8000 + next(8000)),
                 {{"isCompactSummary", true}, {"isVisibleInTranscriptOnly", true}});
        }
    }

    std::mt19937_64 random_;
    std::uint64_t seconds_ = 36000;
    std::uint64_t turns_ = 0;
    std::string parent_;
};

}  // namespace brimlatch::bench
