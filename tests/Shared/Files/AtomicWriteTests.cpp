/*
 * Checks the file helpers on real folders: replacing a file whole or not at all, choosing its
 * mode, making private folders, copying durably and reading regular files only. Modes depend on
 * the process umask, so the tests on modes pin it with a ScopedUmask before they create anything.
 * Failures are provoked with a file size limit, a missing parent, a plain file in the place of a
 * folder, or a child process without privileges.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "Shared/Files/AtomicWrite.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/TempHome.hpp"
#include "tests/Support/Unprivileged.hpp"

using brimlatch::readFile;
using brimlatch::writeFileAtomically;
using namespace brimlatch::testing;

TEST(AtomicWrite, NewFileGetsTheRequestedModeAndExistingFileKeepsItsOwn) {
    ScopedUmask mask(022);
    TempFolder folder;
    writeFileAtomically(folder / "new.json", "{}", 0600);
    EXPECT_EQ(fileMode(folder / "new.json"), 0600u);
    writeFileAtomically(folder / "default.json", "{}");
    // Without a mode argument a new file starts from 0666 less the umask: 0666 without 022 is
    // 0644.
    EXPECT_EQ(fileMode(folder / "default.json"), 0644u);

    writeFixture(folder / "keys.json", "old");
    std::filesystem::permissions(folder / "keys.json", std::filesystem::perms(0600));
    // The mode passed in counts for new files only, so 0644 does not widen a file that is already
    // 0600.
    writeFileAtomically(folder / "keys.json", "new", 0644);
    EXPECT_EQ(readFixture(folder / "keys.json"), "new");
    EXPECT_EQ(fileMode(folder / "keys.json"), 0600u);
}

TEST(AtomicWrite, SymbolicLinkIsKeptAndItsTargetReplaced) {
    TempFolder folder;
    writeFixture(folder / "dotfiles/settings.json", "old");
    std::filesystem::create_symlink(folder / "dotfiles/settings.json", folder / "settings.json");
    // Renaming a temporary file onto the link's own path would turn the link into a regular file;
    // the write has to go to the target instead.
    writeFileAtomically(folder / "settings.json", "new");
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "settings.json"));
    EXPECT_EQ(readFixture(folder / "dotfiles/settings.json"), "new");
}

TEST(AtomicWrite, FailureLeavesTheOriginalAndNoTemporaryFile) {
    TempFolder folder;
    writeFixture(folder / "sessions.json", "[1]");
    {
        // 64 bytes do not fit in 4, so the write fails after the original already exists.
        FileSizeLimit limit(4);
        EXPECT_THROW(writeFileAtomically(folder / "sessions.json", std::string(64, 'x')),
                     std::system_error);
    }
    EXPECT_EQ(readFixture(folder / "sessions.json"), "[1]");
    // Counts the folder's entries: only sessions.json may be left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);
    // The parent folder is not created on demand; its absence is an error.
    EXPECT_THROW(writeFileAtomically(folder / "missing/x.json", "x"), std::system_error);
}

TEST(AtomicWrite, ReadFileReadsOnlyRegularFiles) {
    TempFolder folder;
    // The length is given because a C string would end at the NUL, after one byte.
    writeFixture(folder / "a.txt", std::string("a\0b", 3));
    EXPECT_EQ(readFile(folder / "a.txt"), std::string("a\0b", 3));
    EXPECT_EQ(readFile(folder / "missing"), std::nullopt);
    EXPECT_EQ(readFile(folder.path()), std::nullopt);
    // This device never reports an end, so it has to be turned down by its type and not by reading
    // it through.
    EXPECT_EQ(readFile("/dev/zero"), std::nullopt);
}

TEST(AtomicWrite, ANewFileWithoutAModeHonoursTheUmask) {
    TempFolder folder;
    struct Case {
        mode_t umask;
        mode_t expected;
    };
    for (auto [mask, expected] : {Case{077, 0600}, Case{027, 0640}, Case{002, 0664}}) {
        ScopedUmask scoped(mask);
        // Each mask gives its own name, 077 for instance "new-63", because a file that exists
        // would keep its mode and hide the effect of the next umask.
        auto file = folder / ("new-" + std::to_string(mask));
        writeFileAtomically(file, "{}");
        EXPECT_EQ(fileMode(file), expected) << "umask " << std::oct << mask;
    }
}

TEST(AtomicWrite, AnExactModeReplacesTheModeOfAnExistingFile) {
    ScopedUmask mask(022);
    TempFolder folder;
    writeFixture(folder / "settings.json.bak", "old");
    std::filesystem::permissions(folder / "settings.json.bak", std::filesystem::perms(0644));
    // Unlike writeFileAtomically, this call narrows an existing 0644 file to the mode given.
    brimlatch::writeFileAtomicallyWithMode(folder / "settings.json.bak", "secret", 0600);
    EXPECT_EQ(readFixture(folder / "settings.json.bak"), "secret");
    EXPECT_EQ(fileMode(folder / "settings.json.bak"), 0600u);
    brimlatch::writeFileAtomicallyWithMode(folder / "fresh", "x", 0640);
    EXPECT_EQ(fileMode(folder / "fresh"), 0640u);
}

TEST(AtomicWrite, PrivateFoldersAreCreatedForTheOwnerOnly) {
    ScopedUmask mask(022);
    TempFolder folder;
    std::filesystem::create_directories(folder / "Library");
    std::filesystem::permissions(folder / "Library", std::filesystem::perms(0755));
    std::error_code error;
    brimlatch::createPrivateFolders(folder / "Library/Application Support/Brimlatch", error);
    EXPECT_FALSE(error) << error.message();
    EXPECT_EQ(fileMode(folder / "Library"), 0755u) << "an existing folder is left as it is";
    EXPECT_EQ(fileMode(folder / "Library/Application Support"), 0700u);
    EXPECT_EQ(fileMode(folder / "Library/Application Support/Brimlatch"), 0700u);

    writeFixture(folder / "plain", "x");
    // A folder cannot be made below a plain file, and the failure arrives in the error code
    // without an exception.
    brimlatch::createPrivateFolders(folder / "plain/below", error);
    EXPECT_TRUE(error);
}

TEST(AtomicWrite, ADurableCopyTakesItsSourcesModeAndRefusesToOverwrite) {
    // Under this umask a file merely created with 0755 would end up 0700, so the 0755 expected
    // below shows that the mode is set explicitly.
    ScopedUmask mask(077);
    TempFolder folder;
    writeFixture(folder / "spindrel", "#!/bin/sh\nexit 0\n");
    std::filesystem::permissions(folder / "spindrel", std::filesystem::perms(0755));
    brimlatch::copyFileDurably(folder / "spindrel", folder / "spindrel.tmp");
    EXPECT_EQ(readFixture(folder / "spindrel.tmp"), "#!/bin/sh\nexit 0\n");
    EXPECT_EQ(fileMode(folder / "spindrel.tmp"), 0755u);
    EXPECT_THROW(brimlatch::copyFileDurably(folder / "spindrel", folder / "spindrel.tmp"),
                 std::system_error);
    EXPECT_THROW(brimlatch::copyFileDurably(folder / "missing", folder / "other"),
                 std::system_error);
    // A missing source must not leave an empty destination behind.
    EXPECT_FALSE(std::filesystem::exists(folder / "other"));
}

TEST(AtomicWrite, ReadFileTellsMissingFromUnreadable) {
    TempFolder folder;
    std::error_code error;
    EXPECT_EQ(readFile(folder / "missing", error), std::nullopt);
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    EXPECT_EQ(readFile(folder.path(), error), std::nullopt);
    EXPECT_EQ(error, std::errc::invalid_argument);
    // Opening a FIFO for reading normally waits for a writer, and none exists here.
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(readFile(folder / "fifo", error), std::nullopt) << "a FIFO never blocks the reader";
    EXPECT_EQ(error, std::errc::invalid_argument);
    writeFixture(folder / "a.txt", "a");
    EXPECT_EQ(readFile(folder / "a.txt", error), "a");
    // The code still held invalid_argument from the call before, so success has to clear it.
    EXPECT_FALSE(error);

    writeFixture(folder / "private", "x");
    std::filesystem::permissions(folder / "private", std::filesystem::perms::none);
    // The child must be able to pass through the temporary folder; otherwise the denial could come
    // from the folder and not from the file.
    openToEveryone(folder.path());
    // Root ignores permission bits, so the read runs in a process without privileges. An empty
    // result means that such a process could not be had, and the test is skipped.
    auto code = runUnprivileged([&] {
        std::error_code childError;
        auto text = readFile(folder / "private", childError);
        return !text && childError == std::errc::permission_denied ? 0 : 1;
    });
    if (!code) {
        GTEST_SKIP() << "cannot run as an unprivileged user here";
    }
    EXPECT_EQ(*code, 0) << "an unreadable file is told apart from a missing one";
}
