/*
 * Drives a TranscriptTailer over real files in a temporary folder and checks the snapshots it
 * publishes. A test changes the file, calls settle() so that the tailer handles the signalled
 * events and the main actor runs the posted callbacks, and then looks at `updates`. Time is
 * virtual, so the delays before reopening and retrying pass when advance() moves the clock. The
 * generation in a snapshot tells whether the tailer had to start over on a file it was already
 * following.
 */
#include "Ingestion/Transcripts/TranscriptTailer.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "tests/Support/Fixtures.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch::testing {
namespace {

using namespace std::chrono_literals;

// Lines starting with "L" are replies; anything else (such as the fragment of
// a line cut by the first read) yields nothing.
TranscriptItems replies(std::string_view line) {
    if (!line.starts_with("L")) {
        return {};
    }
    return {TranscriptItem::AssistantText{std::string(line)}};
}

// The ASSERT macros return from this helper alone, so a failed write is recorded but the calling
// test goes on. O_APPEND adds to what is there, unlike writeFixture, which replaces the content.
void append(const std::filesystem::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// `width` includes the newline, so the result has exactly count * width bytes and tests can work
// out offsets from it. width - 1 must have room for the "L<i> " prefix, or resize() would cut the
// number.
std::string lines(int count, std::size_t width, int first = 0) {
    std::string text;
    for (int i = first; i < first + count; ++i) {
        std::string line = "L" + std::to_string(i) + " ";
        line.resize(width - 1, 'x');
        text += line + "\n";
    }
    return text;
}

class TailerTest : public ::testing::Test {
  protected:
    // Members are destroyed in reverse order: the tailer goes first, while the vector its callback
    // writes to, the folder and the actor still exist. Keep `tailer` last.
    ManualMainActor actor;
    TempFolder folder;
    std::filesystem::path file = folder / "session.jsonl";
    std::vector<TranscriptSnapshot> updates;
    std::unique_ptr<TranscriptTailer> tailer;

    // `retry` pairs the wait between attempts to open the file with the number of attempts
    // allowed.
    void start(TranscriptTailer::OpenRetry retry = {std::chrono::seconds(2), 300}) {
        tailer = std::make_unique<TranscriptTailer>(
            file.string(), replies, TranscriptFold::TurnClock{}, retry,
            [this](const TranscriptSnapshot& snapshot) { updates.push_back(snapshot); });
    }

    // Lets the tailer handle every file event already signalled, then runs
    // what it handed to the main actor.
    void settle() {
        tailer->settleForTesting();
        actor.runPending();
    }

    // Moves the virtual clock, letting queued work that the timers start run.
    void advance(Duration by) {
        // Timers that fire here may queue reads, so settling has to come second; otherwise their
        // results would stay unseen until the next settle().
        actor.advance(by);
        settle();
    }
};

TEST_F(TailerTest, FirstReadTakesOnlyTheLastQuarterMebibyte) {
    const std::string text = lines(1100, 1000);
    writeFixture(file, text);
    start();
    settle();
    ASSERT_EQ(updates.size(), 1u);
    const std::uint64_t from = text.size() - TranscriptTailer::initialWindow;
    const auto whole = static_cast<std::int64_t>(1100 - (from + 999) / 1000);
    EXPECT_EQ(updates[0].assistantTextCount, whole);
    EXPECT_EQ(updates[0].lastAssistantText, "L1099 " + std::string(993, 'x'));
    EXPECT_EQ(updates[0].generation, 0);
    EXPECT_TRUE(updates[0].fileModifiedAt);
}

TEST_F(TailerTest, AFileOfExactlyTheWindowIsReadWhole) {
    // 262 * 1000 + 144 = 262144 bytes, so reading begins at offset 0 and cuts no line. Dropping
    // the first line regardless would give 262 instead of 263.
    std::string text = lines(262, 1000);
    text += lines(1, 144, 262);
    ASSERT_EQ(text.size(), TranscriptTailer::initialWindow);
    writeFixture(file, text);
    start();
    settle();
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].assistantTextCount, 263);
}

TEST_F(TailerTest, HalfALineWaitsForItsRest) {
    writeFixture(file, "");
    start();
    settle();
    EXPECT_TRUE(updates.empty());

    append(file, "L first ha");
    settle();
    EXPECT_TRUE(updates.empty());
    append(file, "lf\n");
    settle();
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].lastAssistantText, "L first half");

    // These lines are complete, but replies() makes nothing of them, and a read without items
    // publishes no snapshot.
    append(file, "no items here\n\n");
    settle();
    EXPECT_EQ(updates.size(), 1u);
}

// The first read ends at byte 100 and the rewritten file has 8 bytes, so keeping the old position
// would miss the new line. The count restarts at 1 instead of growing to 6. The last snapshot is
// checked because the number of updates is left open.
TEST_F(TailerTest, TruncationStartsTheFileOver) {
    writeFixture(file, lines(5, 20));
    start();
    settle();
    ASSERT_EQ(updates.size(), 1u);

    writeFixture(file, "L again\n");  // truncates, then writes less than was read
    settle();
    ASSERT_FALSE(updates.empty());
    const TranscriptSnapshot& last = updates.back();
    EXPECT_EQ(last.generation, 1);
    EXPECT_EQ(last.assistantTextCount, 1);
    EXPECT_EQ(last.lastAssistantText, "L again");
}

TEST_F(TailerTest, ARenamedFileIsFollowedByTheNewOneAtItsPath) {
    writeFixture(file, "L old\n");
    start();
    settle();
    ASSERT_EQ(updates.size(), 1u);

    std::filesystem::rename(file, folder / "rotated.jsonl");
    writeFixture(file, "L new\n");
    settle();
    EXPECT_EQ(updates.size(), 1u);  // nothing until the reopening delay passed
    // 400 ms and 100 ms add up to the 500 ms delay, so the first step shows that reopening does
    // not happen early.
    advance(400ms);
    EXPECT_EQ(updates.size(), 1u);
    advance(100ms);
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[1].generation, 1);
    EXPECT_EQ(updates[1].lastAssistantText, "L new");
    EXPECT_EQ(updates[1].assistantTextCount, 1);

    // The new file is watched in turn; the old one no longer is.
    append(folder / "rotated.jsonl", "L stale\n");
    append(file, "L more\n");
    settle();
    ASSERT_EQ(updates.size(), 3u);
    EXPECT_EQ(updates[2].lastAssistantText, "L more");
}

TEST_F(TailerTest, AFileReplacedByRenameOverItIsReadAgain) {
    writeFixture(file, "L old\n");
    start();
    settle();
    writeFixture(folder / "next", "L replaced\n");
    std::filesystem::rename(folder / "next", file);
    // The tailer must notice the replacement before the clock moves, since its wait before
    // reopening starts from there.
    settle();
    advance(500ms);
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[1].generation, 1);
    EXPECT_EQ(updates[1].lastAssistantText, "L replaced");
}

TEST_F(TailerTest, ADeletedFileIsRetriedUntilItReturns) {
    writeFixture(file, "L one\n");
    start({2s, 300});
    settle();
    std::filesystem::remove(file);
    settle();
    advance(500ms);  // reopening fails: the file is gone
    EXPECT_EQ(updates.size(), 1u);
    writeFixture(file, "L back\n");
    // After the failed reopening the 2 s retry interval applies. The generation still rises,
    // because an earlier file had been read.
    advance(2s);
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[1].generation, 1);
    EXPECT_EQ(updates[1].lastAssistantText, "L back");
    EXPECT_FALSE(tailer->hasGivenUp());
}

TEST_F(TailerTest, AFileThatAppearsLateFollowsTheFirstOpenRule) {
    start({2s, 300});
    settle();
    advance(2s);
    advance(2s);
    EXPECT_TRUE(updates.empty());
    // The file has 400000 bytes, more than the window, so its beginning is skipped just as for a
    // file present at the start. Nothing was read before, so the generation stays 0.
    writeFixture(file, lines(400, 1000));
    advance(2s);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].generation, 0);
    EXPECT_LT(updates[0].assistantTextCount, 400);
}

TEST_F(TailerTest, GivesUpAfterTheAllowedAttempts) {
    // The open at the start counts as an attempt: the second comes after 2 s and the third after 4
    // s, which uses up the allowance.
    start({2s, 3});
    settle();
    EXPECT_FALSE(tailer->hasGivenUp());
    advance(2s);
    EXPECT_FALSE(tailer->hasGivenUp());
    advance(2s);
    EXPECT_TRUE(tailer->hasGivenUp());
    EXPECT_EQ(actor.activeTimerCount(), 0u);
    writeFixture(file, "L late\n");
    advance(10s);
    EXPECT_TRUE(updates.empty());
}

TEST_F(TailerTest, StopBeforeTheFirstOpenOpensNothing) {
    writeFixture(file, "L there\n");
    start();
    // Stopping comes before the first settle(), so even content already in the file must not be
    // published.
    tailer->stop();
    settle();
    append(file, "L more\n");
    settle();
    EXPECT_TRUE(updates.empty());
}

TEST_F(TailerTest, StopWhileWaitingForTheFileCancelsTheRetry) {
    start();
    settle();
    tailer->stop();
    writeFixture(file, "L now\n");
    advance(2s);
    EXPECT_TRUE(updates.empty());
    // Stopping and giving up are separate outcomes: a stopped tailer leaves no timer, yet does not
    // report that it ran out of attempts.
    EXPECT_FALSE(tailer->hasGivenUp());
    EXPECT_EQ(actor.activeTimerCount(), 0u);
}

TEST_F(TailerTest, StopEndsFollowing) {
    writeFixture(file, "L one\n");
    start();
    settle();
    tailer->stop();
    append(file, "L two\n");
    settle();
    EXPECT_EQ(updates.size(), 1u);
    tailer.reset();
}

// The first snapshot was stored before the second line was read. If snapshots shared changing
// state, updates[0] would now say "L two" as well.
TEST_F(TailerTest, SnapshotsHandedOverAreIndependentCopies) {
    writeFixture(file, "L one\n");
    start();
    settle();
    append(file, "L two\n");
    settle();
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0].lastAssistantText, "L one");
    EXPECT_EQ(updates[1].lastAssistantText, "L two");
}

}  // namespace
}  // namespace brimlatch::testing
