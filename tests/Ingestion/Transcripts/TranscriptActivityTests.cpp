/*
 * Checks how the time of turn activity is read from a single transcript line, in two record
 * formats, and how the end of a file is read from a whole line on. The date readers give nothing
 * for unrelated record types, unusable timestamps or broken JSON. The tail cases write small files
 * into a temporary folder and read them back by path.
 */
#include "Ingestion/Transcripts/TranscriptActivity.hpp"

#include <gtest/gtest.h>

#include "tests/Support/Fixtures.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch::testing {
namespace {

TEST(TurnClocks, ClaudeLines) {
    using TranscriptActivity::claudeTurnEventDate;
    EXPECT_EQ(claudeTurnEventDate(R"({"type":"assistant","timestamp":"2025-06-01T10:00:00.5Z"})"),
              Date::fromUnixSeconds(1748772000.5));
    EXPECT_EQ(claudeTurnEventDate(R"({"type":"user","timestamp":"2025-06-01T10:00:00Z"})"),
              Date::fromUnixSeconds(1748772000));
    EXPECT_FALSE(claudeTurnEventDate(R"({"type":"summary","timestamp":"2025-06-01T10:00:00Z"})"));
    EXPECT_FALSE(claudeTurnEventDate(R"({"type":"user"})"));
    EXPECT_FALSE(claudeTurnEventDate(R"({"type":"user","timestamp":12})"));
    EXPECT_FALSE(claudeTurnEventDate("not json"));
}

TEST(TurnClocks, CodexLines) {
    using TranscriptActivity::codexTurnEventDate;
    // The payload carries its own timestamp in 2030, but the outer one of the record has to win.
    EXPECT_EQ(
        codexTurnEventDate(
            R"({"timestamp":"2025-06-01T10:00:00Z","type":"event_msg","payload":{"type":"task_complete","timestamp":"2030-01-01T00:00:00Z"}})"),
        Date::fromUnixSeconds(1748772000));
    EXPECT_EQ(codexTurnEventDate(R"({"timestamp":"2025-06-01T10:00:00Z","type":"user_message"})"),
              Date::fromUnixSeconds(1748772000));
    EXPECT_FALSE(codexTurnEventDate(
        R"({"timestamp":"2025-06-01T10:00:00Z","payload":{"type":"token_count"}})"));
    EXPECT_FALSE(codexTurnEventDate("{"));
}

TEST(FileTail, StartsAtAWholeLine) {
    TempFolder folder;
    using TranscriptActivity::tail;
    writeFixture(folder / "small", std::string(50, 'a') + "\n" + std::string(49, 'b'));
    EXPECT_EQ(tail((folder / "small").string(), 262144),
              std::string(50, 'a') + "\n" + std::string(49, 'b'));

    writeFixture(folder / "large", "first line\nsecond\nthird\n");
    // The last ten bytes are "ond\nthird\n". The cut line is dropped up to its line feed.
    EXPECT_EQ(tail((folder / "large").string(), 10), "third\n");
    writeFixture(folder / "oneline", "abcdefghijklmnop");
    // The window holds no line feed, so there is no whole line to skip to and the raw five bytes
    // are returned.
    EXPECT_EQ(tail((folder / "oneline").string(), 5), "lmnop");

    writeFixture(folder / "empty", "");
    // Empty, missing and non-file paths give no value, not an empty string.
    EXPECT_FALSE(tail((folder / "empty").string(), 100));
    EXPECT_FALSE(tail((folder / "missing").string(), 100));
    EXPECT_FALSE(tail(folder.path().string(), 100));

    writeFixture(folder / "invalid", "ok \xff\xfe end");
    // Each invalid byte becomes its own replacement character, so two bytes give two.
    EXPECT_EQ(tail((folder / "invalid").string(), 100), "ok \xef\xbf\xbd\xef\xbf\xbd end");
}

}  // namespace
}  // namespace brimlatch::testing
