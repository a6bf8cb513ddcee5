/*
 * Exercises a transcript file on real temporary files: opening, reading by offset, and noticing
 * when the path changes underneath. The tests separate two views: read() serves the file that was
 * opened, while current() reports what the path holds now. A reader therefore has to call open()
 * again to move on to a replacement.
 */
#include "Ingestion/Transcripts/LocalTranscriptFile.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/Support/Fixtures.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch::testing {
namespace {

// Throws std::bad_variant_access when the state is Gone, so check for File first.
std::uint64_t inodeOf(const TranscriptFileState& state) {
    return std::get<TranscriptFileState::File>(state.value).stat.inode;
}

TEST(LocalTranscriptFile, ReadsByOffset) {
    TempFolder folder;
    const auto path = folder / "t.jsonl";
    writeFixture(path, "0123456789");
    LocalTranscriptFile file(path.string());
    EXPECT_EQ(file.path(), path.string());
    EXPECT_FALSE(file.isPolled());
    // Nothing is open yet, so read() has no value and current() is Gone although the path exists
    // on disk.
    EXPECT_FALSE(file.read(0, 4));
    EXPECT_EQ(file.current(), TranscriptFileState{TranscriptFileState::Gone{}});

    const auto stat = file.open();
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->size, 10u);
    EXPECT_TRUE(stat->modifiedAt);
    EXPECT_EQ(file.read(2, 3), "234");
    // A read is cut at the end of the file: from offset 8 of 10 bytes just 2 remain. At or past
    // the end the result is an empty string, which differs from the missing value of a closed
    // file.
    EXPECT_EQ(file.read(8, 100), "89");
    EXPECT_EQ(file.read(0, 0), "");
    EXPECT_EQ(file.read(50, 10), "");
    EXPECT_EQ(file.read(UINT64_MAX, 10), "");
    file.close();
    EXPECT_FALSE(file.read(0, 4));
}

TEST(LocalTranscriptFile, SeesTruncationReplacementAndDeletion) {
    TempFolder folder;
    const auto path = folder / "t.jsonl";
    writeFixture(path, "first file contents\n");
    LocalTranscriptFile file(path.string());
    const auto opened = file.open();
    ASSERT_TRUE(opened);

    std::filesystem::resize_file(path, 5);
    // Resizing works in place, so the inode stays the same and the smaller size is the sign of
    // truncation.
    EXPECT_EQ(file.current(), (TranscriptFileState{TranscriptFileState::File{
                                  TranscriptFileStat{5, opened->inode, std::nullopt}}}));

    // The second file exists beside the first before the rename, so their inodes must differ.
    writeFixture(folder / "other", "second\n");
    std::filesystem::rename(folder / "other", path);
    const TranscriptFileState replaced = file.current();
    ASSERT_TRUE(std::holds_alternative<TranscriptFileState::File>(replaced.value));
    EXPECT_NE(inodeOf(replaced), opened->inode);
    EXPECT_EQ(file.read(0, 5), "first");  // still the file it opened

    const auto reopened = file.open();
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->inode, inodeOf(replaced));
    EXPECT_EQ(file.read(0, 100), "second\n");

    std::filesystem::remove(path);
    EXPECT_EQ(file.current(), TranscriptFileState{TranscriptFileState::Gone{}});
    // The failed open also gives up the file opened before, so the read after it has no value.
    EXPECT_FALSE(file.open());
    EXPECT_FALSE(file.read(0, 1));
}

}  // namespace
}  // namespace brimlatch::testing
