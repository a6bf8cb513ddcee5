#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "Shared/Files/AtomicWrite.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/TempHome.hpp"

using brimlatch::readFile;
using brimlatch::writeFileAtomically;
using namespace brimlatch::testing;

TEST(AtomicWrite, NewFileGetsTheRequestedModeAndExistingFileKeepsItsOwn) {
    TempFolder folder;
    writeFileAtomically(folder / "new.json", "{}", 0600);
    EXPECT_EQ(fileMode(folder / "new.json"), 0600u);
    writeFileAtomically(folder / "default.json", "{}");
    EXPECT_EQ(fileMode(folder / "default.json"), 0644u);

    writeFixture(folder / "keys.json", "old");
    std::filesystem::permissions(folder / "keys.json", std::filesystem::perms(0600));
    writeFileAtomically(folder / "keys.json", "new", 0644);
    EXPECT_EQ(readFixture(folder / "keys.json"), "new");
    EXPECT_EQ(fileMode(folder / "keys.json"), 0600u);
}

TEST(AtomicWrite, SymbolicLinkIsKeptAndItsTargetReplaced) {
    TempFolder folder;
    writeFixture(folder / "dotfiles/settings.json", "old");
    std::filesystem::create_symlink(folder / "dotfiles/settings.json", folder / "settings.json");
    writeFileAtomically(folder / "settings.json", "new");
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "settings.json"));
    EXPECT_EQ(readFixture(folder / "dotfiles/settings.json"), "new");
}

TEST(AtomicWrite, FailureLeavesTheOriginalAndNoTemporaryFile) {
    TempFolder folder;
    writeFixture(folder / "sessions.json", "[1]");
    {
        FileSizeLimit limit(4);
        EXPECT_THROW(writeFileAtomically(folder / "sessions.json", std::string(64, 'x')),
                     std::system_error);
    }
    EXPECT_EQ(readFixture(folder / "sessions.json"), "[1]");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_THROW(writeFileAtomically(folder / "missing/x.json", "x"), std::system_error);
}

TEST(AtomicWrite, ReadFileReadsOnlyRegularFiles) {
    TempFolder folder;
    writeFixture(folder / "a.txt", std::string("a\0b", 3));
    EXPECT_EQ(readFile(folder / "a.txt"), std::string("a\0b", 3));
    EXPECT_EQ(readFile(folder / "missing"), std::nullopt);
    EXPECT_EQ(readFile(folder.path()), std::nullopt);
    EXPECT_EQ(readFile("/dev/zero"), std::nullopt);
}
