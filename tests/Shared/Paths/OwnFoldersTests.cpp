/*
 * Checks which data, config and runtime folders OwnFolders derives from an Inputs value, which
 * folders it accepts as the user's own, and where homeDirectory finds the home. Data and config
 * cases are plain path work on a made-up home. Runtime candidates depend on what exists on disk,
 * so the fixture creates real folders below a temporary root. Table rows start from a fresh
 * inputs() and change just the fields they are about.
 */
#include "Shared/Paths/OwnFolders.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Shared/Paths/HomeDirectory.hpp"
#include "tests/Support/ScopedEnvironment.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

using testing::ScopedEnvironment;
using testing::TempFolder;
using Path = std::filesystem::path;

class OwnFoldersTest : public ::testing::Test {
  protected:
    OwnFoldersTest() {
        // The per-user root gets a subfolder named after the uid, which is the layout
        // runtimeCandidates looks for below perUserRuntimeRoot.
        std::filesystem::create_directories(runtime);
        std::filesystem::create_directories(perUser / std::to_string(::getuid()));
    }
    OwnFolders::Inputs inputs() const {
        OwnFolders::Inputs made;
        made.home = "/home/u";
        made.uid = ::getuid();
        // This folder is not created, so no per-user candidate turns up until a test points the
        // root at perUser.
        made.perUserRuntimeRoot = root / "missing";
        return made;
    }
    // Has to stay the first member: runtime and perUser are built from it, and members are
    // initialised in the order of their declaration.
    TempFolder root;
    Path runtime = root / "xdg-runtime";
    Path perUser = root / "run-user";
};

TEST_F(OwnFoldersTest, FoldersFollowTheVariablesAndIgnoreRelativeOnes) {
    struct Case {
        const char* name;
        std::optional<std::string> dataHome, configHome;
        Path data, config;
    };
    // ` /c/conf/ ` is trimmed and loses its last slash, giving `/c/conf/Brimlatch`. Blank values
    // and relative ones such as `./conf` are ignored in favour of the defaults below the home.
    const Case cases[] = {
        {"unset", std::nullopt, std::nullopt, "/home/u/.local/share/Brimlatch",
         "/home/u/.config/Brimlatch"},
        {"set", "/d/data", " /c/conf/ ", "/d/data/Brimlatch", "/c/conf/Brimlatch"},
        {"empty", "", "  ", "/home/u/.local/share/Brimlatch", "/home/u/.config/Brimlatch"},
        {"relative", "data", "./conf", "/home/u/.local/share/Brimlatch",
         "/home/u/.config/Brimlatch"},
    };
    for (const auto& test : cases) {
        auto given = inputs();
        given.dataHome = test.dataHome;
        given.configHome = test.configHome;
        EXPECT_EQ(OwnFolders::data(given), test.data) << test.name;
        EXPECT_EQ(OwnFolders::config(given), test.config) << test.name;
        // configBase is the folder that holds Brimlatch's own one, for example `/c/conf` in the
        // "set" row.
        EXPECT_EQ(OwnFolders::configBase(given), test.config.parent_path()) << test.name;
    }
}

TEST_F(OwnFoldersTest, RuntimeCandidatesComeInOneOrderEndingWithTheDataFolder) {
    const Path data = "/home/u/.local/share/Brimlatch";
    const Path ownPerUser = perUser / std::to_string(::getuid()) / "Brimlatch";
    struct Case {
        const char* name;
        std::optional<std::string> runtimeHome;
        bool perUserRootExists;
        std::vector<Path> expected;
    };
    // The variable's folder comes first, then the per-user one, then the data folder, which ends
    // the list in each row and stands alone when nothing else is usable. A variable that names the
    // per-user folder adds no second entry, and a relative or missing folder is dropped.
    const Case cases[] = {
        {"variable only", runtime.string(), false, {runtime / "Brimlatch", data}},
        {"variable and per-user folder",
         runtime.string(),
         true,
         {runtime / "Brimlatch", ownPerUser, data}},
        {"no variable (ssh, cron)", std::nullopt, true, {ownPerUser, data}},
        {"variable naming the per-user folder",
         (perUser / std::to_string(::getuid())).string(),
         true,
         {ownPerUser, data}},
        {"relative variable", "xdg-runtime", true, {ownPerUser, data}},
        {"variable naming a missing folder", (root / "gone").string(), false, {data}},
        {"nothing at all", std::nullopt, false, {data}},
    };
    for (const auto& test : cases) {
        auto given = inputs();
        given.runtimeHome = test.runtimeHome;
        if (test.perUserRootExists) {
            given.perUserRuntimeRoot = perUser;
        }
        EXPECT_EQ(OwnFolders::runtimeCandidates(given), test.expected) << test.name;
    }
}

TEST_F(OwnFoldersTest, ARuntimeFolderCountsOnlyAsARealFolderOfTheUsersOwn) {
    EXPECT_TRUE(OwnFolders::isOwnedFolder(runtime, ::getuid()));
    // Asking on behalf of the next uid stands in for a foreign owner, since the test cannot create
    // a folder that belongs to another user without extra rights.
    EXPECT_FALSE(OwnFolders::isOwnedFolder(runtime, ::getuid() + 1)) << "someone else's";
    // The link leads to a folder that does pass the check, so a test of the target would accept
    // it; the link itself has to be examined.
    std::filesystem::create_directory_symlink(runtime, root / "link");
    EXPECT_FALSE(OwnFolders::isOwnedFolder(root / "link", ::getuid())) << "a link";
    std::filesystem::path file = root / "file";
    ::close(::creat(file.c_str(), 0600));
    EXPECT_FALSE(OwnFolders::isOwnedFolder(file, ::getuid())) << "a file";
}

TEST(HomeDirectory, HomeVariableWinsWhenAbsolute) {
    ScopedEnvironment environment;
    // With the test override and HOME both unset, the answer comes from the remaining source. It
    // is kept as the fallback that the relative and the empty row below must return to.
    environment.unset("BRIMLATCH_TEST_HOME");
    environment.unset("HOME");
    const Path account = homeDirectory();
    ASSERT_FALSE(account.empty());
    struct Case {
        const char* home;
        Path expected;
    };
    const Case cases[] = {
        {"/tmp/elsewhere", "/tmp/elsewhere"}, {"relative/home", account}, {"", account}};
    for (const auto& test : cases) {
        environment.set("HOME", test.home);
        EXPECT_EQ(homeDirectory(), test.expected) << '"' << test.home << '"';
    }
}

}  // namespace
}  // namespace brimlatch
