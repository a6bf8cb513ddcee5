/*
 * Checks the paths that AppPaths derives from the home folder, the process environment and the
 * login shell's answers. Fixture tests start with a temporary home, the listed folder variables
 * unset and a fake login shell that exports nothing, so an expected path depends only on what the
 * test itself sets. Variables are then set one after another within a test, and the getters are
 * asked again after each change. The bundle test does without the fixture, because its answer
 * comes from where the test program itself lies.
 */
#include "Shared/Paths/AppPaths.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "tests/Shared/Paths/FakeLoginShell.hpp"
#include "tests/Support/BuildPaths.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

using testing::FakeLoginShell;
using testing::ScopedEnvironment;
using testing::TempHome;
using Path = std::filesystem::path;

// Variables cleared before each fixture test. One missing from this list could leak in from the
// environment of whoever runs the tests and shift the expected paths.
constexpr const char* folderVariables[] = {
    "CLAUDE_CONFIG_DIR", "CODEX_HOME",      "QWEN_HOME",          "GEMINI_CLI_HOME",
    "CURSOR_CONFIG_DIR", "XDG_CONFIG_HOME", "OPENCODE_CONFIG_DIR"};

class AppPathsTest : public ::testing::Test {
  protected:
    // Both sources of a value have to be blank: the process variables are unset here, and the fake
    // shell answers lookups that fall through to it with an empty export map.
    AppPathsTest() {
        for (const char* name : folderVariables) {
            environment.unset(name);
        }
        shell = std::make_unique<FakeLoginShell>();
    }
    /// Replaces the login shell with one that exports `exported`.
    void useLoginShell(std::map<std::string, std::string> exported) {
        // The old shell must be gone before the new one is built. A plain assignment would
        // construct the new one first and then destroy the old one, whose clean-up of
        // BRIMLATCH_TEST_SHELL would undo the new installation.
        shell.reset();
        shell = std::make_unique<FakeLoginShell>(std::move(exported));
    }

    // Members are destroyed in reverse order, so the fake shell is uninstalled first, then the
    // variables are put back, and the home folder goes last.
    TempHome home;
    ScopedEnvironment environment;
    std::unique_ptr<FakeLoginShell> shell;
};

TEST_F(AppPathsTest, baseMembersAreFixedBelowTheHomeFolder) {
    EXPECT_EQ(AppPaths::home(".cursor/chats"), home / ".cursor/chats");
    EXPECT_EQ(AppPaths::appSupport(), home / "Library/Application Support/Brimlatch");
    EXPECT_EQ(AppPaths::installedHelper(),
              home / "Library/Application Support/Brimlatch/bin/spindrel");
    EXPECT_EQ(AppPaths::claudeDesktopSessionsDirectory(),
              home / "Library/Application Support/Claude/claude-code-sessions");
    // Asked after the getters above have run, so a getter that made its folder as a side effect
    // would be caught here.
    EXPECT_FALSE(std::filesystem::exists(AppPaths::appSupport())) << "getters create nothing";
}

TEST_F(AppPathsTest, defaultsWhenNoVariableIsSetAnywhere) {
    struct Case {
        // The getters are static and take no arguments, so a plain function pointer can hold each
        // one and a single loop checks the table.
        Path (*member)();
        const char* expected;
    };
    const Case cases[] = {
        {AppPaths::claudeSettings, ".claude/settings.json"},
        {AppPaths::claudeSettingsBackup, ".claude/settings.json.brimlatch.bak"},
        {AppPaths::codexConfig, ".codex/config.toml"},
        {AppPaths::codexHooks, ".codex/hooks.json"},
        {AppPaths::codexHooksBackup, ".codex/hooks.json.brimlatch.bak"},
        {AppPaths::codexSessionIndex, ".codex/session_index.jsonl"},
        {AppPaths::cursorHooks, ".cursor/hooks.json"},
        {AppPaths::cursorHooksBackup, ".cursor/hooks.json.brimlatch.bak"},
        {AppPaths::geminiSettings, ".gemini/settings.json"},
        {AppPaths::geminiSettingsBackup, ".gemini/settings.json.brimlatch.bak"},
        {AppPaths::qwenSettings, ".qwen/settings.json"},
        {AppPaths::qwenSettingsBackup, ".qwen/settings.json.brimlatch.bak"},
        {AppPaths::opencodePluginDirectory, ".config/opencode/plugin"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.member(), home / c.expected);
    }
    // With no variable set, the configured chats folder and the one in the home folder are the
    // same, so one entry is left.
    EXPECT_EQ(AppPaths::cursorChatsDirectories(), std::vector<Path>{home / ".cursor/chats"});
    EXPECT_EQ(AppPaths::opencodeConfigDirectories(), std::vector<Path>{home / ".config/opencode"});
}

TEST_F(AppPathsTest, claudeConfigDirectoryTextIsTrimmedExpandedOrIgnored) {
    struct Case {
        std::string value;
        Path expected;
    };
    // The first value is trimmed to `~/work/claude` and its tilde becomes the home folder.
    // `/opt/claude/./x/..` is normalised to `/opt/claude`. A relative path or blank text counts as
    // no value at all, so the default below the home folder applies.
    const Case cases[] = {
        {"  ~/work/claude \n", home / "work/claude/settings.json"},
        {"/opt/claude/./x/..", "/opt/claude/settings.json"},
        {"/opt/claude/", "/opt/claude/settings.json"},
        {"work/claude", home / ".claude/settings.json"},
        {"   ", home / ".claude/settings.json"},
    };
    for (const auto& c : cases) {
        // The variable changes between calls, so a getter that cached the process value would fail
        // from the second row on.
        environment.set("CLAUDE_CONFIG_DIR", c.value);
        EXPECT_EQ(AppPaths::claudeSettings(), c.expected) << "for \"" << c.value << "\"";
    }
}

TEST_F(AppPathsTest, geminiVariableNamesTheFolderThatHoldsDotGemini) {
    environment.set("GEMINI_CLI_HOME", "/opt/g");
    EXPECT_EQ(AppPaths::geminiSettings(), Path("/opt/g/.gemini/settings.json"));
    // geminiDirectory goes by its argument alone: nullopt gives the home default although
    // GEMINI_CLI_HOME still says `/opt/g`.
    EXPECT_EQ(AppPaths::geminiDirectory(std::nullopt), home / ".gemini");
    EXPECT_EQ(AppPaths::geminiDirectory(Path("/x")), Path("/x/.gemini"));
}

TEST_F(AppPathsTest, cursorFoldersFollowTheirVariablesButHooksStayInTheHomeFolder) {
    environment.set("XDG_CONFIG_HOME", "/x/cfg");
    // XDG_CONFIG_HOME names a parent, so `cursor` is appended to it. CURSOR_CONFIG_DIR, set
    // further down, names the folder itself and wins while both are set.
    EXPECT_EQ(AppPaths::cursorConfigDirectory(), Path("/x/cfg/cursor"));
    // Order matters here: the configured folder comes first, and the home folder's chats stay
    // listed after it.
    EXPECT_EQ(AppPaths::cursorChatsDirectories(),
              (std::vector<Path>{"/x/cfg/cursor/chats", home / ".cursor/chats"}));

    environment.set("CURSOR_CONFIG_DIR", "/c");
    EXPECT_EQ(AppPaths::cursorConfigDirectory(), Path("/c"));
    EXPECT_EQ(AppPaths::cursorHooks(), home / ".cursor/hooks.json");

    // The two folders match only once `.cursor/./` has been normalised, so this also fails if
    // duplicates are compared as raw text.
    environment.set("CURSOR_CONFIG_DIR", (home / ".cursor/./").string());
    EXPECT_EQ(AppPaths::cursorChatsDirectories(), std::vector<Path>{home / ".cursor/chats"})
        << "the home folder's copy is not listed twice";
}

TEST_F(AppPathsTest, cursorConfigDirectoryOfAnEnvironmentSkipsUnusableEntries) {
    using Environment = std::map<std::string, std::string>;
    // This form reads the given map, not the process. `rel` is relative and is passed over, so the
    // next entry counts: ` /y ` is trimmed to `/y` and gets `cursor` appended.
    EXPECT_EQ(AppPaths::cursorConfigDirectory(
                  Environment{{"CURSOR_CONFIG_DIR", "rel"}, {"XDG_CONFIG_HOME", " /y "}}),
              Path("/y/cursor"));
    EXPECT_EQ(AppPaths::cursorConfigDirectory(Environment{{"XDG_CONFIG_HOME", ""}}),
              home / ".cursor");
    EXPECT_EQ(AppPaths::cursorConfigDirectory(Environment{{"CURSOR_CONFIG_DIR", "~/c"}}),
              home / "c");
}

TEST_F(AppPathsTest, opencodeFolders) {
    environment.set("OPENCODE_CONFIG_DIR", "/o");
    // The configured folder leads the list, and the plugin folder is placed below that first
    // entry.
    EXPECT_EQ(AppPaths::opencodeConfigDirectories(),
              (std::vector<Path>{"/o", home / ".config/opencode"}));
    EXPECT_EQ(AppPaths::opencodePluginDirectory(), Path("/o/plugin"));

    // Unlike the cursor chats list, this one keeps equal entries, so code that walks it can meet
    // the same folder twice.
    environment.set("OPENCODE_CONFIG_DIR", (home / ".config/opencode").string());
    EXPECT_EQ(AppPaths::opencodeConfigDirectories().size(), 2u) << "not deduplicated";

    environment.unset("OPENCODE_CONFIG_DIR");
    // XDG_CONFIG_HOME moves the default itself, so the home folder's `.config/opencode` drops out
    // of the list instead of following as a second entry.
    environment.set("XDG_CONFIG_HOME", "/x");
    EXPECT_EQ(AppPaths::opencodeConfigDirectories(), std::vector<Path>{"/x/opencode"});
    EXPECT_EQ(AppPaths::opencodePluginDirectory(), Path("/x/opencode/plugin"));
}

TEST_F(AppPathsTest, catalogSettingsPairsAFileWithItsBackup) {
    auto qoder = AppPaths::catalogSettings(".qoder");
    EXPECT_EQ(qoder.url, home / ".qoder/settings.json");
    EXPECT_EQ(qoder.backup, home / ".qoder/settings.json.brimlatch.bak");
    EXPECT_EQ(AppPaths::catalogHookHomes.front(), ".factory");
    EXPECT_EQ(AppPaths::retiredHookHomes.back(), ".mimo");
}

TEST_F(AppPathsTest, anEmptyProcessVariableIsLookedUpInTheLoginShell) {
    useLoginShell({{"CODEX_HOME", "/from/shell"}, {"QWEN_HOME", "~/q"}});
    // Set but empty counts as unset, so the shell is asked. QWEN_HOME was unset by the fixture and
    // shows that a tilde in the shell's answer is expanded too.
    environment.set("CODEX_HOME", "");
    EXPECT_EQ(AppPaths::codexHooks(), Path("/from/shell/hooks.json"));
    EXPECT_EQ(AppPaths::qwenSettings(), home / "q/settings.json");

    // The shell has already answered for CODEX_HOME by now, so a remembered answer must not hide a
    // process value that is set later.
    environment.set("CODEX_HOME", "/from/process");
    EXPECT_EQ(AppPaths::codexHooks(), Path("/from/process/hooks.json"))
        << "the process environment comes first";
}

TEST(AppPathsBundle, bundledHelperSitsInTheRunningBundle) {
    // The test program is not inside a bundle, so its own folder stands for one.
    auto program = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(AppPaths::runningBundle(), program.parent_path());
    EXPECT_EQ(AppPaths::bundledHelper(), program.parent_path() / "Contents/MacOS/spindrel");
}

}  // namespace
}  // namespace brimlatch
