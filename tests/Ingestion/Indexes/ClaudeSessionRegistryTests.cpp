/*
 * Checks the reading of the record a running session leaves in a file named after its process. The
 * text of the record and the file name are parsed separately, by parse and pid, and the tests
 * cover each on its own as well as together. A record needs a usable process number and session
 * identifier, while its other members may be absent or malformed without spoiling it. Identifiers
 * are also checked directly against the rule for safe ones.
 */
#include "Ingestion/Indexes/ClaudeSessionRegistry.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/Support/Fixtures.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

using Entry = ClaudeSessionRegistry::Entry;
constexpr const char* uuid = "0f8fad5b-d9cb-469f-a165-70867728950e";

// Adds the braces, so that the cases below list only an object's members.
std::optional<Entry> parse(const std::string& members) {
    return ClaudeSessionRegistry::parse("{" + members + "}");
}

TEST(ClaudeSessionRegistry, recordFileWrittenByAProcessIsReadWhole) {
    testing::TempFolder sessions;
    auto file = sessions / "4321.json";
    // Times in the file are milliseconds: 86400000 becomes 86400 s and 86401500 becomes 86401.5 s.
    // updatedAt is 5 here to show that it is not used while statusUpdatedAt has a usable value.
    testing::writeFixture(file, R"({"pid":4321,"sessionId":")" + std::string(uuid) +
                                    R"(","cwd":"/home/a/project","startedAt":86400000,)"
                                    R"("procStart":"Mon Dec 14 10:00:00 2026","version":"2.1.3",)"
                                    R"("kind":"interactive","entrypoint":"cli","status":"waiting",)"
                                    R"("waitingFor":"permission","statusUpdatedAt":86401500,)"
                                    R"("updatedAt":5,"extra":[1,2]})");
    auto entry = ClaudeSessionRegistry::parse(testing::readFixture(file));
    ASSERT_TRUE(entry);
    EXPECT_EQ(ClaudeSessionRegistry::pid(file.filename().string()), 4321);
    Entry expected;
    expected.pid = 4321;
    expected.sessionID = uuid;
    expected.cwd = "/home/a/project";
    expected.startedAt = Date::fromUnixSeconds(86400);  // 2 January 1970, 00:00 UTC
    expected.processStart = "Mon Dec 14 10:00:00 2026";
    expected.version = "2.1.3";
    expected.kind = "interactive";
    expected.entrypoint = "cli";
    expected.status = Entry::Waiting{};
    expected.waitingFor = "permission";
    expected.statusUpdatedAt = Date::fromUnixSeconds(86401.5);
    EXPECT_EQ(*entry, expected);
}

TEST(ClaudeSessionRegistry, recordsWithoutAUsableProcessOrSessionAreNone) {
    const std::string id = std::string(R"("sessionId":")") + uuid + "\"";
    // The process number must be a positive whole number, given as a number and within range,
    // which rules out 0.5 and 1e300. The identifier may hold at most 64 characters, so 65
    // otherwise valid ones are refused.
    const std::string cases[] = {
        R"("pid":0,)" + id,
        R"("pid":-3,)" + id,
        R"("pid":"4321",)" + id,
        R"("pid":0.5,)" + id,
        R"("pid":1e300,)" + id,
        id,
        R"("pid":1,"sessionId":"abc/def")",
        R"("pid":1,"sessionId":"abc.def")",
        R"("pid":1,"sessionId":"abc def")",
        R"("pid":1,"sessionId":"it's")",
        R"("pid":1,"sessionId":"")",
        R"("pid":1,"sessionId":")" + std::string(65, 'a') + "\"",
        R"("pid":1,"sessionId":12)",
    };
    for (const auto& members : cases) {
        EXPECT_FALSE(parse(members)) << members;
    }
    EXPECT_FALSE(ClaudeSessionRegistry::parse("[1]"));
    EXPECT_FALSE(ClaudeSessionRegistry::parse("{\"pid\":"));
    // Deep nesting that is never closed must end as an ordinary failed parse, without exhausting
    // the stack.
    EXPECT_FALSE(ClaudeSessionRegistry::parse(std::string(100000, '[')));
}

TEST(ClaudeSessionRegistry, optionalMembersAreReadEachOnItsOwn) {
    // 4321.0 is accepted because its value is whole, and 64 characters is the longest identifier
    // allowed. A zero time counts as missing: startedAt becomes none, and statusUpdatedAt falls
    // back to updatedAt, 2000 ms or 2 s. The status "shell" is read as idle.
    auto entry = parse(R"("pid":4321.0,"sessionId":")" + std::string(64, 'F') +
                       R"(","cwd":7,"status":"shell","startedAt":0,)"
                       R"("statusUpdatedAt":0,"updatedAt":2000)");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->pid, 4321);
    EXPECT_EQ(entry->cwd, std::nullopt);
    EXPECT_EQ(entry->status, Entry::Status(Entry::Idle{}));
    EXPECT_EQ(entry->startedAt, std::nullopt);
    EXPECT_EQ(entry->statusUpdatedAt, Date::fromUnixSeconds(2));

    struct Case {
        const char* status;
        std::optional<Entry::Status> expected;
    };
    // Known words match by exact case, so "Busy" is kept as unknown text in Other. A status that
    // is not text gives none and leaves the record valid.
    const Case statuses[] = {
        {R"("busy")", Entry::Busy{}},
        {R"("idle")", Entry::Idle{}},
        {R"("Busy")", Entry::Other{"Busy"}},
        {R"("")", Entry::Other{""}},
        {"3", std::nullopt},
    };
    for (const auto& c : statuses) {
        auto read = parse(R"("pid":1,"sessionId":"ab-12","status":)" + std::string(c.status));
        ASSERT_TRUE(read) << c.status;
        EXPECT_EQ(read->status, c.expected) << c.status;
    }
}

TEST(ClaudeSessionRegistry, pidFromFileName) {
    struct Case {
        const char* name;
        std::optional<int64_t> pid;
    };
    // The name must be ASCII digits followed by exactly ".json". The largest int64_t is accepted
    // and one more is refused, not wrapped round. Zero passes here although parse refuses it
    // inside a record, so this function checks only the form and size of the number.
    const Case cases[] = {
        {"123.json", 123},
        {"0.json", 0},
        {".json", std::nullopt},
        {"12a.json", std::nullopt},
        {"123.JSON", std::nullopt},
        {"123.json.bak", std::nullopt},
        {"-5.json", std::nullopt},
        {"\xef\xbc\x91.json", std::nullopt},  // a full-width one
        {"9223372036854775807.json", 9223372036854775807},
        {"9223372036854775808.json", std::nullopt},
        {"99999999999999999999999.json", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClaudeSessionRegistry::pid(c.name), c.pid) << c.name;
    }
}

TEST(ClaudeSessionRegistry, safeThreadIdentifiersAreAsciiHexAndDashes) {
    struct Case {
        std::string id;
        bool safe;
    };
    // The full-width forms look like hex digits, but their UTF-8 bytes all lie above the ASCII
    // range. The length limit is inclusive: 64 characters pass and 65 do not.
    const Case cases[] = {
        {uuid, true},
        {"ABCDEF-0123", true},
        {std::string(64, 'a'), true},
        {std::string(65, 'a'), false},
        {"", false},
        {"abcg", false},
        {"../etc", false},
        {"ab'cd", false},
        {"ab\ncd", false},
        {"\xef\xbc\x91\xef\xbc\x92", false},  // full-width digits
        {"\xef\xbd\x81", false},              // full-width a
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClaudeSessionRegistry::isSafeThreadID(c.id), c.safe) << c.id;
    }
}

}  // namespace
}  // namespace brimlatch
