/*
 * Runs TranscriptPager against real files in a temporary folder. open() takes a position at the
 * end of the last complete line; from there olderPage() walks back towards the file's start, while
 * newerEntries() follows what is appended. A caller opens first, then goes in either direction,
 * and opens again once a tail reports `restarted`. An echoing reader and a file that counts its
 * reads make line splitting, limits and reading costs visible. The Claude and Codex readers step
 * in where the content of lines decides what the pager does.
 */
#include "Conversation/Readers/TranscriptPager.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "Conversation/Readers/ClaudeConversationReader.hpp"
#include "Conversation/Readers/CodexConversationReader.hpp"
#include "Ingestion/Transcripts/LocalTranscriptFile.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/ProcessRunner.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Entry = ConversationEntry;
using Opening = TranscriptPager::Opening;

// Each line becomes one prose entry holding the line, so a test sees which
// lines were read, whole, at which offsets.
class EchoReader : public ConversationLineReader {
  public:
    // Copies the line, so the entry does not depend on the buffer behind the view. The ID's offset
    // is the one the pager passed in, which lets tests check where a line began.
    ConversationLine read(std::string_view line, std::uint64_t offset) const override {
        return {{Entry{{offset, 0}, std::nullopt, Entry::Prose{std::string(line), false}, {}}},
                {},
                {},
                false};
    }
};

// A real file whose reads are counted, and can be made to fail.
class CountingFile : public LocalTranscriptFile {
  public:
    using LocalTranscriptFile::LocalTranscriptFile;
    // A refused read returns before the counting, so it leaves both totals alone.
    std::optional<std::string> read(std::uint64_t offset, std::int64_t count) override {
        if (failReads) {
            return std::nullopt;
        }
        largestRead = std::max(largestRead, count);
        // Counts the bytes asked for, not those returned, so a short read at the end of the file
        // adds its full request. The clamp keeps a negative count from wrapping round to a huge
        // unsigned number.
        bytesRead += static_cast<std::uint64_t>(std::max<std::int64_t>(count, 0));
        return LocalTranscriptFile::read(offset, count);
    }
    // Can be switched in the middle of a test, through the `file` pointer that the Pager struct
    // shares with its pager.
    bool failReads = false;
    std::int64_t largestRead = 0;
    std::uint64_t bytesRead = 0;
};

// Only for entries made by EchoReader: std::get throws on an entry that is not prose.
std::vector<std::string> texts(const std::vector<Entry>& entries) {
    std::vector<std::string> result;
    for (const Entry& entry : entries) {
        result.push_back(std::get<Entry::Prose>(entry.kind).text);
    }
    return result;
}

// Adds to the existing file, which the pager should see as growth and not as a replacement. The
// stream closes on return, so the bytes are written out before the next pager call.
void append(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << text;
}

struct Pager {
    explicit Pager(
        const fs::path& path, std::int64_t lineLimit = 16'777'216,
        std::shared_ptr<const ConversationLineReader> reader = std::make_shared<EchoReader>(),
        bool followsChain = false)
        : file(std::make_shared<CountingFile>(path.string())),
          pager(file, std::move(reader), followsChain, lineLimit) {}
    // Must stay declared before `pager`: members are initialised in this order, and the pager is
    // built from it.
    std::shared_ptr<CountingFile> file;
    TranscriptPager pager;
};

TEST(TranscriptPager, OpensAtTheEndOfTheLastCompleteLine) {
    TempFolder folder;
    struct Case {
        const char* what;
        std::string contents;
        std::uint64_t end;
        std::vector<std::string> firstPage;
    };
    // The position is the byte after the last newline. "one\ntwo\nthr" has newlines at 3 and 7, so
    // it opens at 8 and leaves "thr" out; without a newline the position is 0. The blank lines
    // still count as bytes, 4 + 1 + 1 + 4 = 10.
    const std::vector<Case> cases{
        {"empty", "", 0, {}},
        {"no newline at all", "partial", 0, {}},
        {"a line still being written", "one\ntwo\nthr", 8, {"one", "two"}},
        {"blank lines are not read", "one\n\n\ntwo\n", 10, {"one", "two"}},
    };
    for (const Case& c : cases) {
        writeFixture(folder / "t.jsonl", c.contents);
        Pager p(folder / "t.jsonl");
        EXPECT_EQ(p.pager.open(), (Opening{Opening::Kind::ready, c.end})) << c.what;
        // The second argument is a byte budget, here 8 MiB and far more than these files hold, so
        // one page is enough to reach the start.
        const TranscriptPager::Page page = p.pager.olderPage(80, 8'388'608);
        EXPECT_EQ(texts(page.entries), c.firstPage) << c.what;
        EXPECT_TRUE(page.reachedStart) << c.what;
    }
}

TEST(TranscriptPager, TheTailReadsLinesOnceTheyAreComplete) {
    TempFolder folder;
    const fs::path path = folder / "t.jsonl";
    // "tw" has no newline yet, so the pager opens at 4 and the first tail call finds nothing to
    // return.
    writeFixture(path, "one\ntw");
    Pager p(path);
    ASSERT_EQ(p.pager.open(), (Opening{Opening::Kind::ready, 4}));
    EXPECT_TRUE(p.pager.newerEntries().entries.empty());
    // Completes "two" and starts "three", so the next tail may return only the first of them.
    append(path, "o\nthree");
    const TranscriptPager::Tail tail = p.pager.newerEntries();
    EXPECT_EQ(texts(tail.entries), std::vector<std::string>{"two"});
    // The offset is that of the line's first byte, which was in the file before open(), although
    // the line was completed later.
    EXPECT_EQ(tail.entries[0].id.offset, 4u);
    EXPECT_FALSE(tail.restarted);
    append(path, "\n");
    EXPECT_EQ(texts(p.pager.newerEntries().entries), std::vector<std::string>{"three"});
    // The page before the open position is untouched by the tail.
    EXPECT_EQ(texts(p.pager.olderPage(80, 8'388'608).entries), std::vector<std::string>{"one"});
}

TEST(TranscriptPager, ALineAcrossAChunkBorderIsReadWholeAtItsFirstByte) {
    TempFolder folder;
    const fs::path path = folder / "t.jsonl";
    // With its newline this line takes chunkSize - 9 bytes, so the 40 b's run from 9 bytes before
    // the chunkSize mark to 31 past it. The whole file has chunkSize + 37 bytes, more than a
    // single chunk can cover.
    const std::string first(TranscriptPager::chunkSize - 10, 'a');
    const std::string straddling(40, 'b');
    writeFixture(path, first + "\n" + straddling + "\nlast\n");
    Pager p(path);
    p.pager.open();
    const TranscriptPager::Page page = p.pager.olderPage(80, 8'388'608);
    ASSERT_EQ(texts(page.entries), (std::vector<std::string>{first, straddling, "last"}));
    EXPECT_EQ(page.entries[1].id.offset, first.size() + 1);
    EXPECT_TRUE(page.reachedStart);
}

TEST(TranscriptPager, LinesOverTheLimitAreSkippedWithoutHarmingTheirNeighbours) {
    TempFolder folder;
    const fs::path path = folder / "t.jsonl";
    const std::int64_t limit = 100;
    // The limit is inclusive and leaves out the newline: 100 bytes are kept, 101 are dropped.
    const std::string exact(limit, 'x');
    const std::string over(limit + 1, 'y');
    writeFixture(path, "a\n" + exact + "\n" + over + "\nb\n");
    Pager backwards(path, limit);
    backwards.pager.open();
    EXPECT_EQ(texts(backwards.pager.olderPage(80, 8'388'608).entries),
              (std::vector<std::string>{"a", exact, "b"}));

    // Starts over with a single line, so that the pager opens at 2 and the long lines arrive
    // through the tail.
    writeFixture(path, "a\n");
    Pager forwards(path, limit);
    forwards.pager.open();
    append(path, exact + "\n" + over + "\nb\n");
    std::vector<std::string> seen;
    // Getting past an oversized line may take more than one call, so the results of several are
    // gathered before comparing.
    for (int call = 0; call < 4; ++call) {
        const auto tail = forwards.pager.newerEntries();
        const auto part = texts(tail.entries);
        seen.insert(seen.end(), part.begin(), part.end());
        // 101 bytes are just enough for a line of exactly 100 and its newline; the tail never
        // needs to ask for more.
        EXPECT_LE(forwards.file->largestRead, limit + 1);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{exact, "b"}));
}

TEST(TranscriptPager, ALineOverSixteenMebibytesIsDropped) {
    TempFolder folder;
    const fs::path path = folder / "big.jsonl";
    // 16 MiB and one byte, the smallest size over the default line limit.
    const std::string huge(16'777'217, 'h');
    writeFixture(path, "before\n" + huge + "\nafter\n");
    Pager backwards(path);
    backwards.pager.open();
    std::vector<std::string> seen;
    // The huge line is twice the size of a page's budget, so the loop relies on `reachedStart` and
    // not on a number of pages. Pages run from newest to oldest, hence each goes in front of those
    // already seen.
    for (bool start = false; !start;) {
        const auto page = backwards.pager.olderPage(80, 8'388'608);
        const auto part = texts(page.entries);
        seen.insert(seen.begin(), part.begin(), part.end());
        start = page.reachedStart;
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"before", "after"}));
    // Walking back, even the dropped line is read in chunks and is not asked for in one piece.
    EXPECT_LE(backwards.file->largestRead, static_cast<std::int64_t>(TranscriptPager::chunkSize));

    writeFixture(path, "before\n");
    Pager forwards(path);
    forwards.pager.open();
    append(path, huge + "\nafter\n");
    seen.clear();
    for (int call = 0; call < 3; ++call) {
        const auto part = texts(forwards.pager.newerEntries().entries);
        seen.insert(seen.end(), part.begin(), part.end());
    }
    EXPECT_EQ(seen, std::vector<std::string>{"after"});
}

TEST(TranscriptPager, FiftyMegabytesBackwardsAPageAtATime) {
    TempFolder folder;
    const fs::path path = folder / "long.jsonl";
    constexpr int lineCount = 10'000;
    {
        // The enclosing block closes the stream, so all bytes are in the file before its size is
        // checked.
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < lineCount; ++i) {
            std::string line = std::to_string(i) + ":";
            // Pads "0:" and its successors to 4,999 bytes; the newline makes 5,000, and 10,000
            // such lines give the 50,000,000 asserted below.
            line.resize(4'999, 'p');
            out << line << '\n';
        }
    }
    ASSERT_EQ(fs::file_size(path), 50'000'000u);
    Pager p(path);
    p.pager.open();
    // Opening may ask for at most one chunk and four bytes, however long the file is.
    EXPECT_LE(p.file->bytesRead, TranscriptPager::chunkSize + 4);
    int expected = lineCount;
    const std::uint64_t byteBudget = 4 * TranscriptPager::chunkSize;
    for (bool start = false; !start;) {
        const std::uint64_t before = p.file->bytesRead;
        const auto page = p.pager.olderPage(100'000, byteBudget);
        // The page's reading stays within its budget and one chunk more.
        EXPECT_LE(p.file->bytesRead - before, byteBudget + TranscriptPager::chunkSize);
        // Has to stop the test: an empty page that has not reached the start could otherwise keep
        // the loop running for ever.
        ASSERT_FALSE(page.entries.empty());
        const auto lines = texts(page.entries);
        // Entries within a page are in file order while the pages go backwards, so each page is
        // walked from its end. The first number checked is 9999.
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
            --expected;
            ASSERT_EQ(it->substr(0, it->find(':')), std::to_string(expected));
        }
        start = page.reachedStart;
    }
    // Having counted down to zero without a mismatch, the pages held every line once, with no gap
    // at their borders.
    EXPECT_EQ(expected, 0);
    EXPECT_LE(p.file->largestRead, static_cast<std::int64_t>(TranscriptPager::chunkSize));
    // Nothing was read twice.
    EXPECT_LE(p.file->bytesRead, 50'000'000u + 2 * TranscriptPager::chunkSize);
}

TEST(TranscriptPager, AFailedReadEndsThePageAndTheNextOneRetries) {
    TempFolder folder;
    const fs::path path = folder / "t.jsonl";
    writeFixture(path, "a\nb\n");
    Pager p(path);
    p.pager.open();
    // Set after open(), which has to read the file successfully first.
    p.file->failReads = true;
    const auto failed = p.pager.olderPage(80, 8'388'608);
    EXPECT_TRUE(failed.failed);
    EXPECT_TRUE(failed.entries.empty());
    // A failed read must not look like the start of the file, or a caller would stop paging. The
    // position stays where it was, so the retry returns both lines.
    EXPECT_FALSE(failed.reachedStart);
    p.file->failReads = false;
    const auto retried = p.pager.olderPage(80, 8'388'608);
    EXPECT_FALSE(retried.failed);
    EXPECT_EQ(texts(retried.entries), (std::vector<std::string>{"a", "b"}));
}

TEST(TranscriptPager, AZstandardArchiveIsRecognisedAndNotRead) {
    TempFolder folder;
    const fs::path plain = folder / "t.jsonl";
    writeFixture(plain, "{\"type\":\"user\"}\n");
    // Makes a real archive with the system's zstd program, so this test needs it installed at that
    // path.
    const RunResult zstd = runProgram(
        "/usr/bin/zstd", {"-q", plain.string(), "-o", (folder / "t.jsonl.zst").string()});
    ASSERT_EQ(zstd.exitCode, 0) << zstd.err;
    Pager archive(folder / "t.jsonl.zst");
    EXPECT_EQ(archive.pager.open().kind, Opening::Kind::archived);
    // An archive leaves the pager closed, and asking it for a page gives an empty one.
    EXPECT_FALSE(archive.pager.isOpen());
    EXPECT_TRUE(archive.pager.olderPage(80, 8'388'608).entries.empty());

    // Three bytes are too few to be an archive.
    writeFixture(folder / "short", std::string("\x28\xB5\x2F", 3));
    Pager tiny(folder / "short");
    EXPECT_EQ(tiny.pager.open().kind, Opening::Kind::ready);

    Pager missing(folder / "absent.jsonl");
    EXPECT_EQ(missing.pager.open().kind, Opening::Kind::missing);
    EXPECT_FALSE(missing.pager.exists());
    // exists() looks at the disk when called: the same pager now answers true without having been
    // opened again.
    writeFixture(folder / "absent.jsonl", "");
    EXPECT_TRUE(missing.pager.exists());
}

TEST(TranscriptPager, ReplacedTruncatedOrDeletedFilesRestartTheTail) {
    TempFolder folder;
    const fs::path path = folder / "t.jsonl";
    // The replacement is longer than the original, 6 bytes against 4, so a check for a shrunken
    // file alone would miss it. Truncation cuts the file to 2 bytes, below the opened position of
    // 4.
    const std::vector<std::pair<const char*, std::function<void()>>> changes{
        {"replaced",
         [&] {
             writeFixture(folder / "other", "a\nb\nc\n");
             fs::rename(folder / "other", path);
         }},
        {"truncated", [&] { fs::resize_file(path, 2); }},
        {"deleted", [&] { fs::remove(path); }},
    };
    for (const auto& [what, change] : changes) {
        // Written anew each round, because the change before it left the file replaced, cut short
        // or gone.
        writeFixture(path, "a\nb\n");
        Pager p(path);
        p.pager.open();
        // Without a change the tail must not restart, which ties the second result to the change.
        EXPECT_FALSE(p.pager.newerEntries().restarted) << what;
        change();
        EXPECT_TRUE(p.pager.newerEntries().restarted) << what;
    }
}

// Claude Code lines of a conversation tree: a message with its parent.
std::string message(const std::string& uuid, std::optional<std::string> parent,
                    const std::string& text, bool assistantLine = false) {
    json line = {{"type", assistantLine ? "assistant" : "user"}, {"uuid", uuid}};
    // A root message carries an explicit null parent instead of leaving the member out.
    line["parentUuid"] = parent ? json(*parent) : json(nullptr);
    // The seconds come from the length of the uuid: "a" gives 10:00:01 and "b2" gives 10:00:02.
    // The remainder keeps it to one digit.
    line["timestamp"] = "2025-03-01T10:00:0" + std::to_string(uuid.size() % 10) + "Z";
    // Assistant text is wrapped in a list of typed blocks, while a user's is a plain string.
    if (assistantLine) {
        line["message"] = {{"content", {{{"type", "text"}, {"text", text}}}}};
    } else {
        line["message"] = {{"content", text}};
    }
    return line.dump() + "\n";
}

TEST(TranscriptPager, ARewoundBranchFoldsIntoOneEntry) {
    TempFolder folder;
    const fs::path path = folder / "t.jsonl";
    const std::string a = message("a", std::nullopt, "first");
    // "b" and its reply "b2" hang from "a", and so does the later "c". Following parents back from
    // "c" leads straight to "a", which leaves these two lines off the chain.
    const std::string b =
        message("b", "a", "abandoned prompt") + message("b2", "b", "abandoned reply", true);
    const std::string c = message("c", "a", "second");
    writeFixture(path, a + b + c);
    // The last argument turns on following the chain of parents; the echo tests leave it off.
    Pager p(path, 16'777'216, std::make_shared<ClaudeConversationReader>(false), true);
    p.pager.open();
    const auto page = p.pager.olderPage(80, 8'388'608);
    ASSERT_EQ(page.entries.size(), 3u);
    EXPECT_EQ(page.entries[0].kind, Entry::Kind(Entry::Prompt{"first", false}));
    // One marker for the two abandoned lines, at the newest of them.
    EXPECT_EQ(page.entries[1].kind, Entry::Kind(Entry::Rewound{2}));
    // The marker takes the offset of "b2", which begins after the lines of "a" and "b". With
    // `lastIndex` it sorts after any other entry of that line.
    EXPECT_EQ(
        page.entries[1].id,
        (Entry::ID{a.size() + message("b", "a", "abandoned prompt").size(), Entry::ID::lastIndex}));
    EXPECT_EQ(page.entries[2].kind, Entry::Kind(Entry::Prompt{"second", false}));

    // The same run without a person's prompt, or reaching the file's start,
    // stays visible as it is.
    writeFixture(path, a + message("q", "a", "reply on a side branch", true) + c);
    Pager quiet(path, 16'777'216, std::make_shared<ClaudeConversationReader>(false), true);
    quiet.pager.open();
    EXPECT_EQ(quiet.pager.olderPage(80, 8'388'608).entries.size(), 3u);

    // The parent "a" of the last line is not in this file, so the walk back finds no point where
    // the branches part, and both lines stay.
    writeFixture(path, message("x", std::nullopt, "orphan branch") + message("c", "a", "second"));
    Pager atStart(path, 16'777'216, std::make_shared<ClaudeConversationReader>(false), true);
    atStart.pager.open();
    EXPECT_EQ(atStart.pager.olderPage(80, 8'388'608).entries.size(), 2u);
}

TEST(TranscriptPager, TheCodexGenerationIsProbedAgainUntilAnItemCompletes) {
    TempFolder folder;
    const fs::path path = folder / "rollout.jsonl";
    const std::string meta = R"({"type":"session_meta","payload":{"id":"s"}})"
                             "\n";
    const std::string item =
        R"({"type":"event_msg","payload":{"type":"item_completed","item":{"type":"UserMessage","content":[{"text":"hi"}]}}})"
        "\n";
    writeFixture(path, meta);
    Pager p(path, 16'777'216, std::make_shared<CodexConversationReader>(false));
    p.pager.open();
    // The reader was handed over with `false`, yet the opened pager holds a legacy one: open()
    // chooses by content, and this file has no completed item so far. The cast to a reference
    // throws if the reader is of another type.
    EXPECT_TRUE(dynamic_cast<const CodexConversationReader&>(p.pager.reader()).legacy);
    append(path, item);
    // Read as an older rollout the item would be dropped: start over instead.
    EXPECT_TRUE(p.pager.newerEntries().restarted);
    // After a restart the caller opens again, and this time the completed item is found.
    p.pager.open();
    EXPECT_FALSE(dynamic_cast<const CodexConversationReader&>(p.pager.reader()).legacy);
    EXPECT_EQ(p.pager.olderPage(80, 8'388'608).entries.size(), 1u);
    // Once the generation is settled, a further item is ordinary tail content and causes no
    // restart.
    append(path, item);
    EXPECT_EQ(p.pager.newerEntries().entries.size(), 1u);

    // Only the first and the last mebibyte are looked at.
    writeFixture(path, std::string(TranscriptPager::chunkSize, ' ') + "\n" + item +
                           std::string(TranscriptPager::chunkSize, ' ') + "\n");
    Pager middle(path, 16'777'216, std::make_shared<CodexConversationReader>(false));
    middle.pager.open();
    EXPECT_TRUE(dynamic_cast<const CodexConversationReader&>(middle.pager.reader()).legacy);
}

TEST(TranscriptPager, ResumingOlderPagesFromALaterLine) {
    TempFolder folder;
    const fs::path path = folder / "t.jsonl";
    writeFixture(path, "a\nb\nc\nd\n");
    Pager p(path);
    p.pager.open();
    EXPECT_EQ(texts(p.pager.olderPage(80, 8'388'608).entries).size(), 4u);
    // Moves the backward position up again after it had reached the start. "c" begins at 4, after
    // two lines of 2 bytes, and the line at the given offset is itself not part of the next page.
    p.pager.resumeOlderFrom(4);  // the start of "c"
    EXPECT_EQ(texts(p.pager.olderPage(80, 8'388'608).entries),
              (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace brimlatch::testing
