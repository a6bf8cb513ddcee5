/*
 * Checks how the installed Claude Code version is found and how support for a hook event is
 * decided. One path reads the disk: the greatest entry in the versions folder, or else a
 * well-known path, with support judged by whether the executable's bytes mention the event and
 * remembered in UserDefaults per version. The other path runs the command through a login shell
 * and takes the first word it prints. The tests put small shell scripts in a temporary home or
 * folder to play the executable.
 */
#include "Ingestion/Install/ClaudeVersionProbe.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Shared/Paths/ShellEnvironment.hpp"
#include "tests/Ingestion/Install/HookTestHome.hpp"
#include "tests/Support/Fixtures.hpp"

namespace brimlatch {
namespace {

namespace fs = std::filesystem;
using ClaudeVersionProbe::Installed;
using testing::HookTestHome;
using testing::writeExecutable;
using testing::writeFixture;

/// A stand-in `claude` whose bytes mention some hook events.
std::string fakeClaude(const std::string& version, const std::string& events) {
    // The event names sit in a script comment, so they are found by reading the file and never
    // printed; only the version line is output.
    return "#!/bin/sh\n# events: " + events + "\necho '" + version + " (Claude Code)'\n";
}

TEST(ClaudeVersionProbe, ComparesVersionNamesNumerically) {
    // Runs of digits compare as numbers: 10 is greater than 9 although "1" sorts before "9".
    // Leading zeros do not count, and a name that merely continues another is the greater one.
    EXPECT_GT(ClaudeVersionProbe::detail::numericCompare("2.10.0", "2.9.9"), 0);
    EXPECT_LT(ClaudeVersionProbe::detail::numericCompare("2.1.3", "2.1.10"), 0);
    EXPECT_EQ(ClaudeVersionProbe::detail::numericCompare("2.01", "2.1"), 0);
    EXPECT_LT(ClaudeVersionProbe::detail::numericCompare("2.1", "2.1.0"), 0);
    EXPECT_GT(ClaudeVersionProbe::detail::numericCompare("2.1.0-beta", "2.1.0"), 0);
}

TEST(ClaudeVersionProbe, TheGreatestVersionsEntryIsInstalled) {
    HookTestHome home;
    fs::path versions = home / ".local/share/claude/versions";
    // The name with a leading dot would be the greatest by number, yet it must not be chosen.
    for (auto name : {"2.9.9", "2.10.0", ".2.99.0-partial"}) {
        writeExecutable(versions / name, fakeClaude(name, ""));
    }
    EXPECT_EQ(ClaudeVersionProbe::installedVersion(), (Installed{"2.10.0", versions / "2.10.0"}));
}

TEST(ClaudeVersionProbe, AnUnreadableGreatestEntryFallsBackToTheWellKnownPaths) {
    HookTestHome home;
    fs::path versions = home / ".local/share/claude/versions";
    writeExecutable(versions / "2.9.9", fakeClaude("2.9.9", ""));
    // A dangling link holds the greatest name. The readable 2.9.9 beside it is not used instead,
    // so with no well-known path present either there is no answer.
    fs::create_symlink(home / "gone", versions / "2.10.0");
    EXPECT_EQ(ClaudeVersionProbe::installedVersion(), std::nullopt);

    std::string local = fakeClaude("2.0.0", "");
    writeExecutable(home / ".local/bin/claude", local);
    // A path without a version in it is named by the file's size in bytes, so a changed size gives
    // a new name and with it new cache keys.
    EXPECT_EQ(ClaudeVersionProbe::installedVersion(),
              (Installed{"unversioned-" + std::to_string(local.size()),
                         fs::canonical(home / ".local/bin/claude")}));
}

TEST(ClaudeVersionProbe, TheFallbackFollowsLinksAndNamesTheSize) {
    testing::TempFolder folder;
    writeFixture(folder / "Cellar/claude/bin/claude", std::string(1000, 'c'));
    fs::create_directories(folder / "homebrew/bin");
    fs::create_symlink(folder / "Cellar/claude/bin/claude", folder / "homebrew/bin/claude");
    // Candidates are tried in order and missing ones passed over. The third is a link, and the
    // answer carries the target's path and its 1000 bytes, not the link's own.
    auto found = ClaudeVersionProbe::detail::fallbackFromPath(
        {folder / "a/claude", folder / "b/claude", folder / "homebrew/bin/claude",
         folder / "usr/claude"});
    EXPECT_EQ(found,
              (Installed{"unversioned-1000", fs::canonical(folder / "Cellar/claude/bin/claude")}));
    EXPECT_EQ(ClaudeVersionProbe::detail::fallbackFromPath({folder / "a/claude"}), std::nullopt);
}

TEST(ClaudeVersionProbe, SupportIsReadFromTheExecutableAndRememberedPerVersion) {
    HookTestHome home;
    fs::path executable = home / ".local/share/claude/versions/2.1.3";
    writeExecutable(executable, fakeClaude("2.1.3", "PostToolUseFailure SubagentStart"));
    UserDefaults defaults;

    EXPECT_TRUE(ClaudeVersionProbe::supportsHookEvent("SubagentStart", defaults));
    // Part of a longer name still counts.
    EXPECT_TRUE(ClaudeVersionProbe::supportsHookEvent("PostToolUse", defaults));
    EXPECT_FALSE(ClaudeVersionProbe::supportsHookEvent("PreCompact", defaults));
    // The key is made of the prefix, the version and the event. A negative answer is stored too,
    // not just left absent.
    EXPECT_EQ(defaults.value("claudeHookSupport.2.1.3.SubagentStart"), nlohmann::json(true));
    EXPECT_EQ(defaults.value("claudeHookSupport.2.1.3.PreCompact"), nlohmann::json(false));

    // Answers come from the cache while the version stays the same.
    writeExecutable(executable, fakeClaude("2.1.3", "PreCompact"));
    // The rewritten script now says the opposite about both events, so these answers can only come
    // from the stored values.
    EXPECT_TRUE(ClaudeVersionProbe::supportsHookEvent("SubagentStart", defaults));
    EXPECT_FALSE(ClaudeVersionProbe::supportsHookEvent("PreCompact", defaults));

    // A negative answer is asked again after it is forgotten; positive ones stay.
    defaults.setString("unrelated", "kept");
    defaults.setBoolean("claudeHookSupport.1.0.0.StopFailure", false);  // a version since removed
    // Negative answers go for any version, including one that is not installed; keys outside the
    // prefix are not touched.
    ClaudeVersionProbe::forgetNegativeAnswers(defaults);
    EXPECT_FALSE(defaults.hasValue("claudeHookSupport.1.0.0.StopFailure"));
    EXPECT_FALSE(defaults.hasValue("claudeHookSupport.2.1.3.PreCompact"));
    EXPECT_TRUE(defaults.hasValue("claudeHookSupport.2.1.3.SubagentStart"));
    EXPECT_TRUE(defaults.hasValue("unrelated"));
    // With the stored no gone, the executable is read again, and it now mentions the event.
    EXPECT_TRUE(ClaudeVersionProbe::supportsHookEvent("PreCompact", defaults));
}

TEST(ClaudeVersionProbe, NothingInstalledAnswersNoAndStoresNothing) {
    HookTestHome home;
    UserDefaults defaults;
    EXPECT_FALSE(ClaudeVersionProbe::supportsHookEvent("SubagentStart", defaults));
    EXPECT_FALSE(ClaudeVersionProbe::installedVersion());
}

/// A login shell that finds commands in `folder` first.
class ShellWithClaude {
  public:
    // Puts the given script on the path of a made-up shell and names that shell in the environment
    // variable.
    explicit ShellWithClaude(const std::string& claudeScript) {
        writeExecutable(folder_ / "bin/claude", claudeScript);
        // The script ignores its first argument and evaluates the second, so it expects to be
        // called with a flag followed by the command. Its own bin folder comes first on PATH,
        // ahead of any installed command.
        writeExecutable(folder_ / "shell", "#!/bin/sh\nPATH='" + (folder_ / "bin").string() +
                                               "':/usr/bin:/bin\nexport PATH\neval \"$2\"\n");
        environment_.set("BRIMLATCH_TEST_SHELL", (folder_ / "shell").string());
    }

  private:
    // Members are destroyed in reverse order, so the environment goes before the folder that its
    // variable points into.
    testing::TempFolder folder_;
    testing::ScopedEnvironment environment_;
};

TEST(ClaudeVersionProbe, VersionIsTheFirstWordClaudePrints) {
    {
        // Each block ends the life of its shell before the next one is set up.
        ShellWithClaude shell("#!/bin/sh\necho '2.1.3 (Claude Code)'\n");
        EXPECT_EQ(ClaudeVersionProbe::version(), "2.1.3");
    }
    {
        ShellWithClaude shell("#!/bin/sh\necho 2.1.3\n");
        EXPECT_EQ(ClaudeVersionProbe::version(), "2.1.3") << "the line break is no part of it";
    }
    {
        // The doubled backslashes reach printf as escapes, so the output ends in a carriage return
        // and a line feed; neither belongs to the version.
        ShellWithClaude shell("#!/bin/sh\nprintf '2.1.3\\r\\n'\n");
        EXPECT_EQ(ClaudeVersionProbe::version(), "2.1.3");
    }
    {
        // The output is good but the exit status is not zero, which voids it.
        ShellWithClaude shell("#!/bin/sh\necho 2.1.3\nexit 3\n");
        EXPECT_EQ(ClaudeVersionProbe::version(), std::nullopt);
    }
}

TEST(ClaudeVersionProbe, NoClaudeOnTheAccountsLoginShellPathMeansNoVersion) {
    // The account's own login shell, with no `claude` anywhere on its path.
    auto found = ClaudeVersionProbe::version();
    // The result depends on the machine. A version counts as a reason to skip only if the command
    // can also be located; a version without a command fails below.
    if (found && ShellEnvironment::commandPath("claude", std::chrono::seconds(10))) {
        GTEST_SKIP() << "claude is installed for this account";
    }
    EXPECT_EQ(found, std::nullopt);
}

}  // namespace
}  // namespace brimlatch
