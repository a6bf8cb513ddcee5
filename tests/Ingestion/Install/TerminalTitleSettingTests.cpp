/*
 * Runs TerminalTitleSetting on settings.json files in temporary folders: first how a value and a
 * file are read, then how enableTitles() rewrites the file. Reading answers "not disabled" for a
 * missing or malformed file. Enabling is stricter: it returns true when it removed the setting,
 * false when there was nothing to remove, and throws ParseFailure on text that is not plain JSON,
 * leaving that text as it was.
 */
#include "Ingestion/Install/TerminalTitleSetting.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/Support/Fixtures.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::readFixture;
using testing::writeFixture;

TEST(TerminalTitleSetting, ReadsTheSettingsTruthiness) {
    testing::TempFolder folder;
    fs::path settings = folder / "settings.json";
    struct Case {
        json value;
        bool disabled;
    };
    // The JSON type matters as well as the value: the integers 1 and 2 count as true but the
    // floating-point 1.0 does not, and "True" counts while "on" does not.
    const Case cases[] = {
        {"YES", true}, {"0", false},   {1, true},  {2, true},    {false, false},   {"on", false},
        {true, true},  {"True", true}, {0, false}, {1.0, false}, {nullptr, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.value.dump());
        EXPECT_EQ(TerminalTitleSetting::isTruthy(row.value), row.disabled);
        // The same value then goes through a file; dump() writes 1.0 as "1.0", so it parses back
        // as a float and keeps its answer.
        writeFixture(settings,
                     json{{"env", {{"CLAUDE_CODE_DISABLE_TERMINAL_TITLE", row.value}}}}.dump());
        EXPECT_EQ(TerminalTitleSetting::isDisabled(settings), row.disabled);
    }
}

TEST(TerminalTitleSetting, AnyProblemWithTheFileReadsAsNotDisabled) {
    testing::TempFolder folder;
    fs::path settings = folder / "settings.json";
    EXPECT_FALSE(TerminalTitleSetting::isDisabled(settings));
    // The first text does turn the setting on, but its trailing comment makes it invalid JSON. The
    // others have an array as root, a string for env, and no env at all.
    for (std::string text : {"{\"env\": {\"CLAUDE_CODE_DISABLE_TERMINAL_TITLE\": 1}, // note\n}",
                             "[1]", "{\"env\": \"CLAUDE_CODE_DISABLE_TERMINAL_TITLE=1\"}", "{}"}) {
        SCOPED_TRACE(text);
        writeFixture(settings, text);
        EXPECT_FALSE(TerminalTitleSetting::isDisabled(settings));
    }
}

TEST(TerminalTitleSetting, EnablingRemovesTheSettingAndAnEmptiedEnv) {
    testing::TempFolder folder;
    fs::path settings = folder / "settings.json";
    writeFixture(
        settings,
        R"({"model": "opus", "env": {"CLAUDE_CODE_DISABLE_TERMINAL_TITLE": "1"}, "a": [1]})");

    EXPECT_TRUE(TerminalTitleSetting::enableTitles(settings));

    // Removing the only variable empties env, which goes too. The keys come out sorted because
    // nlohmann::json keeps objects in an ordered map, so "a" now precedes "model".
    EXPECT_EQ(readFixture(settings), "{\n  \"a\": [\n    1\n  ],\n  \"model\": \"opus\"\n}");
    EXPECT_FALSE(TerminalTitleSetting::isDisabled(settings));
    EXPECT_FALSE(TerminalTitleSetting::enableTitles(settings));
}

TEST(TerminalTitleSetting, EnablingRemovesEvenAnOffValueAndKeepsOtherVariables) {
    testing::TempFolder folder;
    fs::path settings = folder / "settings.json";
    // "0" already reads as not disabled, yet the key must go: removal depends on its presence, not
    // its value.
    writeFixture(settings, R"({"env": {"CLAUDE_CODE_DISABLE_TERMINAL_TITLE": "0", "B": "2"}})");

    EXPECT_TRUE(TerminalTitleSetting::enableTitles(settings));

    EXPECT_EQ(json::parse(readFixture(settings)), (json{{"env", {{"B", "2"}}}}));
}

TEST(TerminalTitleSetting, EnablingWritesNothingWithoutTheSetting) {
    testing::TempFolder folder;
    fs::path settings = folder / "settings.json";
    EXPECT_FALSE(TerminalTitleSetting::enableTitles(settings));
    EXPECT_FALSE(fs::exists(settings));

    // This compact text differs from the indented form a rewrite produces, so equal bytes show
    // that the file was not rewritten.
    const std::string original = R"({"env":{"OTHER":"1"},"z":0})";
    writeFixture(settings, original);
    EXPECT_FALSE(TerminalTitleSetting::enableTitles(settings));
    EXPECT_EQ(readFixture(settings), original);
}

TEST(TerminalTitleSetting, EnablingRefusesAFileThatIsNotPlainJSON) {
    testing::TempFolder folder;
    fs::path settings = folder / "settings.json";
    const std::string original =
        "{\n  // mine\n  \"env\": {\"CLAUDE_CODE_DISABLE_TERMINAL_TITLE\": \"1\"}\n}\n";
    writeFixture(settings, original);
    EXPECT_THROW(TerminalTitleSetting::enableTitles(settings), TerminalTitleSetting::ParseFailure);
    EXPECT_EQ(readFixture(settings), original);
}

TEST(TerminalTitleSetting, EnablingWritesThroughALinkAndKeepsThePermissions) {
    testing::TempFolder folder;
    fs::path real = folder / "dotfiles/claude.json";
    fs::path settings = folder / ".claude/settings.json";
    writeFixture(real, R"({"env": {"CLAUDE_CODE_DISABLE_TERMINAL_TITLE": true}})");
    fs::permissions(real, fs::perms(0600));
    fs::create_directories(settings.parent_path());
    fs::create_symlink(real, settings);

    EXPECT_TRUE(TerminalTitleSetting::enableTitles(settings));

    // Replacing the path itself, as a plain rename over it would, leaves a regular file here and
    // the linked one unchanged.
    EXPECT_TRUE(fs::is_symlink(settings));
    EXPECT_EQ(readFixture(real), "{}");
    EXPECT_EQ(testing::fileMode(real), 0600u);
}

}  // namespace
}  // namespace brimlatch
