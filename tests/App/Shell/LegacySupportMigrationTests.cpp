/*
 * Checks the move of support folders and a preferences file from their former places to the
 * current ones, on real files in temporary folders. The rules tested throughout are that an entry
 * already at the new place wins, that the loser stays where it was, and that a former folder goes
 * once it is empty. Conflicts are silent, while a failure is logged once and ends the run. The
 * fixture tests pass their own paths, mover and log; the later ones run the whole migration in a
 * temporary home and a single move between file systems.
 */
#include "App/Shell/LegacySupportMigration.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Shared/Files/AtomicWrite.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch::testing {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so the file is flushed and closed by the end of this statement,
    // before the migration looks at it.
    std::ofstream(path) << text;
}

std::string read(const fs::path& path) {
    // A missing file becomes a text no test writes, so a comparison fails with a readable message
    // instead of reading an empty optional.
    return readFile(path).value_or("<missing>");
}

class MigrationTest : public ::testing::Test {
  protected:
    // Moves for real unless a test passes its own mover. The paths are read from the members at
    // each call, so a test can point them elsewhere first.
    void run(const LegacySupportMigration::Move& move = LegacySupportMigration::moveEntry) {
        LegacySupportMigration::run(former, current, move,
                                    [this](std::string_view line) { logged.emplace_back(line); });
    }
    TempFolder root;
    fs::path former = root / "Library/Application Support/Fernwick";
    fs::path current = root / "Library/Application Support/Brimlatch";
    std::vector<std::string> logged;
};

TEST_F(MigrationTest, NoFormerFolderDoesNothingAtAll) {
    run();
    EXPECT_FALSE(fs::exists(current));
    EXPECT_TRUE(logged.empty());
}

TEST_F(MigrationTest, EntriesMoveIntoANewPrivateFolderAndTheFormerFolderGoes) {
    write(former / "sessions.json", "[1]");
    write(former / ".hidden", "h");
    write(former / "bin/spindrel", "program");
    run();
    EXPECT_EQ(read(current / "sessions.json"), "[1]");
    EXPECT_EQ(read(current / ".hidden"), "h");
    EXPECT_EQ(read(current / "bin/spindrel"), "program");
    EXPECT_FALSE(fs::exists(former));
    // The mask leaves only the nine permission bits, and owner_all is 0700: group and others get
    // nothing.
    EXPECT_EQ(fs::status(current).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(logged.empty());
}

TEST_F(MigrationTest, AnEmptyFormerFolderIsRemovedAfterTheCurrentOneIsMade) {
    fs::create_directories(former);
    run();
    EXPECT_TRUE(fs::is_directory(current));
    EXPECT_FALSE(fs::exists(former));
}

TEST_F(MigrationTest, AConflictKeepsBothAndIsQuietOnEveryLaunch) {
    write(former / "sessions.json", "old");
    write(former / "rules.json", "rules");
    write(current / "sessions.json", "new");
    // The first round moves rules.json and leaves the conflict; the second meets the conflict
    // alone. Both must end in the same state with nothing logged.
    for (int launch = 0; launch < 2; ++launch) {
        run();
        EXPECT_EQ(read(current / "sessions.json"), "new");
        EXPECT_EQ(read(former / "sessions.json"), "old");
        EXPECT_EQ(read(current / "rules.json"), "rules");
        EXPECT_FALSE(fs::exists(former / "rules.json"));
    }
    EXPECT_TRUE(logged.empty());
}

TEST_F(MigrationTest, AFailingMoveLogsOnceAndStopsWithEarlierMovesKept) {
    write(former / "a", "1");
    write(former / "b", "2");
    write(former / "c", "3");
    int moves = 0;
    // This mover counts its calls, throws on the second and passes the others to the real one. A
    // count of two afterwards shows that the third entry was not tried.
    run([&](const fs::path& from, const fs::path& to) {
        // The second entry fails the way a permission problem does.
        if (++moves == 2) {
            throw fs::filesystem_error("could not move", from, to,
                                       std::make_error_code(std::errc::permission_denied));
        }
        LegacySupportMigration::moveEntry(from, to);
    });
    EXPECT_EQ(moves, 2);
    ASSERT_EQ(logged.size(), 1u);
    // rfind with position 0 matches only at the start, so this checks the prefix and leaves the
    // system's own error text open.
    EXPECT_EQ(logged[0].rfind("could not move the old support folder: ", 0), 0u) << logged[0];
    EXPECT_TRUE(fs::exists(former));
    int movedOver = 0;
    // Directory order is unspecified, so the test does not say which entry moved. It asks that
    // each is in exactly one of the two folders and that one in all made it over.
    for (auto name : {"a", "b", "c"}) {
        movedOver += fs::exists(current / name) ? 1 : 0;
        EXPECT_NE(fs::exists(current / name), fs::exists(former / name)) << name;
    }
    EXPECT_EQ(movedOver, 1);
}

TEST_F(MigrationTest, ACurrentFolderThatCannotBeMadeIsLoggedAndNothingMoves) {
    write(former / "sessions.json", "[]");
    // A file where the support folder's parent should be.
    write(root / "blocked", "not a folder");
    // A folder cannot be created beneath a regular file, so making the current folder fails before
    // any entry is touched.
    current = root / "blocked/Brimlatch";
    run();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].rfind("could not move the old support folder: ", 0), 0u);
    EXPECT_EQ(read(former / "sessions.json"), "[]");
}

TEST_F(MigrationTest, APreferencesFileMovesUnlessOneIsAlreadyThere) {
    const fs::path oldFile = root / "Library/Preferences/app.brimlatch.Brimlatch.json";
    const fs::path newFile = root / ".config/Brimlatch/settings.json";
    auto move = [&] {
        LegacySupportMigration::moveFile(
            oldFile, newFile, LegacySupportMigration::moveEntry,
            [this](std::string_view line) { logged.emplace_back(line); });
    };
    move();
    EXPECT_FALSE(fs::exists(newFile.parent_path())) << "nothing to move, nothing made";

    write(oldFile, "{\"old\": true}");
    move();
    EXPECT_EQ(read(newFile), "{\"old\": true}");
    EXPECT_FALSE(fs::exists(oldFile));
    EXPECT_EQ(fs::status(newFile.parent_path()).permissions() & fs::perms::all,
              fs::perms::owner_all);

    // The old file appears again while the new one from the previous move is still there, which
    // makes this call the conflict case.
    write(oldFile, "{\"older\": true}");
    move();
    EXPECT_EQ(read(newFile), "{\"old\": true}");
    EXPECT_EQ(read(oldFile), "{\"older\": true}") << "a conflict keeps both";
    EXPECT_TRUE(logged.empty());
}

TEST(Migration, EveryFileOfTheFormerFoldersReachesTheXDGFolders) {
    TempHome home;
    const fs::path library = home / "Library/Application Support";
    write(library / "Brimlatch/sessions.json", "[1]");
    write(library / "Brimlatch/silence-rules.json", "[]");
    write(library / "Brimlatch/bin/spindrel", "helper");
    write(library / "Brimlatch/app-path", "/Apps/Brimlatch.app");
    write(library / "Fernwick/hidden-sessions.json", "[2]");
    // Both former folders now hold a sessions.json, so the two compete for one place in the data
    // folder.
    write(library / "Fernwick/sessions.json", "fernwick");
    write(home / "Library/Preferences/app.brimlatch.Brimlatch.json", "{\"a\": 1}");

    LegacySupportMigration::migrateSupportFolders();
    LegacySupportMigration::migratePreferences();

    const fs::path data = home / ".local/share/Brimlatch";
    EXPECT_EQ(read(data / "sessions.json"), "[1]");
    EXPECT_EQ(read(data / "silence-rules.json"), "[]");
    EXPECT_EQ(read(data / "bin/spindrel"), "helper");
    EXPECT_EQ(read(data / "app-path"), "/Apps/Brimlatch.app");
    EXPECT_EQ(read(data / "hidden-sessions.json"), "[2]");
    EXPECT_EQ(read(home / ".config/Brimlatch/settings.json"), "{\"a\": 1}");
    // Everything in this folder found a free place, so it is gone, while the other stays because
    // it still holds its sessions.json.
    EXPECT_FALSE(fs::exists(library / "Brimlatch"));
    // The newer folder's file won; the older one stays where it was.
    EXPECT_EQ(read(library / "Fernwick/sessions.json"), "fernwick");
    EXPECT_FALSE(fs::exists(home / "Library/Preferences/app.brimlatch.Brimlatch.json"));
}

TEST(MigrationMove, AnEntryMovesWholeAcrossVolumes) {
    // /dev/shm is a memory file system, unlike the temporary folder's disk.
    std::error_code error;
    // The process id in the name keeps test runs going on at the same time out of each other's
    // folder.
    fs::path other = fs::path("/dev/shm") / ("brimlatch-move-" + std::to_string(::getpid()));
    fs::create_directories(other / "sub", error);
    if (error || fs::status(other).type() != fs::file_type::directory) {
        GTEST_SKIP() << "no second volume at /dev/shm";
    }
    write(other / "sub/a.json", "a");
    TempFolder target;
    // A plain rename fails between file systems, so here the move has to copy the folder and then
    // remove the source. The checks below want the contents whole, the source gone and no
    // "sub.moving" left beside the target.
    LegacySupportMigration::moveEntry(other / "sub", target / "sub");
    EXPECT_EQ(read(target / "sub/a.json"), "a");
    EXPECT_FALSE(fs::exists(other / "sub"));
    EXPECT_FALSE(fs::exists(target / "sub.moving"));
    // With an error code passed in, a failed clean-up does not throw and so cannot fail the test.
    fs::remove_all(other, error);
}

}  // namespace
}  // namespace brimlatch::testing
