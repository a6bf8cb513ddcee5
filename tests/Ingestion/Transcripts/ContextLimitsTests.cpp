/*
 * Checks how a model identifier, the observed use, a settings file and a shell value decide
 * between the limits 200'000 and 1'000'000. Identifier parsing is tested on its own first. The
 * later tests go through a fixture that hands ContextLimits a temporary settings path and a
 * scripted shell answer as callbacks. The caching test depends on its order of writes and time
 * stamps, since a reading is kept while the file's modification time stays the same.
 */
#include "Ingestion/Transcripts/ContextLimits.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "Ingestion/Transcripts/ClaudeModelID.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch::testing {
namespace {

constexpr std::int64_t standard = 200'000;
constexpr std::int64_t extended = 1'000'000;

// Both callbacks capture this, so an instance must stay where it was built. The member limits
// comes last, so what its callbacks use is built before it and destroyed after it. They read shell
// when called, which lets a test set it after construction.
struct Limits {
    TempFolder folder;
    std::optional<std::string> shell;
    int shellAsks = 0;
    ContextLimits limits{[this] { return folder / "settings.json"; },
                         [this](std::string_view) {
                             ++shellAsks;
                             return shell;
                         }};

    void settings(const std::string& text) { writeFixture(folder / "settings.json", text); }
};

// An eight-digit date is not taken for a minor version, so claude-opus-4-20250514 gives minor 0.
// The family must come before the numbers, hence no value for claude-3-5-sonnet-20241022.
TEST(ClaudeModelID, TakesIdentifiersApart) {
    EXPECT_EQ(ClaudeModelID::make("claude-opus-4-20250514"), (ClaudeModelID{"opus", 4, 0}));
    EXPECT_EQ(ClaudeModelID::make("claude-opus-4-7"), (ClaudeModelID{"opus", 4, 7}));
    EXPECT_EQ(ClaudeModelID::make("Claude-Sonnet-4.5"), (ClaudeModelID{"sonnet", 4, 5}));
    EXPECT_EQ(ClaudeModelID::make("us.anthropic.claude-haiku-4-5-20251001-v1:0"),
              (ClaudeModelID{"haiku", 4, 5}));
    EXPECT_FALSE(ClaudeModelID::make("claude-3-5-sonnet-20241022"));
    EXPECT_FALSE(ClaudeModelID::make("gpt-5"));
}

TEST(ContextLimits, NativeExtendedWindow) {
    // Rows sit on both sides of each switch: opus turns native between 4-6 and 4-7, sonnet between
    // 4-6 and 5.
    const std::vector<std::pair<std::string, bool>> table{
        {"claude-fable-1", true},
        {"claude-sonnet-5", true},
        {"claude-sonnet-5-1", true},
        {"claude-sonnet-4-5", false},
        {"claude-sonnet-4-6", false},
        {"claude-opus-5", true},
        {"claude-opus-4-7", true},
        {"claude-opus-4-8", true},
        {"claude-opus-4-6", false},
        {"claude-opus-4-20250514", false},
        {"claude-haiku-4-5", false},
        {"gpt-5", false},
        {"claude-3-5-sonnet-20241022", false},
    };
    for (const auto& [model, native] : table) {
        EXPECT_EQ(ContextLimits::runsNativelyOnExtendedWindow(model), native) << model;
    }
}

TEST(ContextLimits, ObservedUseAndMissingModels) {
    Limits l;
    EXPECT_EQ(l.limits.limit("claude-sonnet-4-5", 200'000), standard);
    EXPECT_EQ(l.limits.limit("claude-sonnet-4-5", 200'001), extended);
    EXPECT_EQ(l.limits.limit(std::nullopt, 0), standard);
}

TEST(ContextLimits, SwitchingTheNativeWindowOff) {
    struct Case {
        std::optional<std::string> settings;
        std::optional<std::string> shell;
        std::int64_t expected;
    };
    // The model asked about is native, so extended stands unless something switches it off. A
    // settings value beats the shell, as "no" over "yes" shows; the shell decides when the key is
    // missing or the file is not JSON.
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt, extended},
        {R"({"env":{"CLAUDE_CODE_DISABLE_1M_CONTEXT":"TRUE "}})", std::nullopt, standard},
        {R"({"env":{"CLAUDE_CODE_DISABLE_1M_CONTEXT":1}})", std::nullopt, standard},
        {R"({"env":{"CLAUDE_CODE_DISABLE_1M_CONTEXT":true}})", std::nullopt, standard},
        {R"({"env":{"CLAUDE_CODE_DISABLE_1M_CONTEXT":"0"}})", std::nullopt, extended},
        {R"({"env":{}})", "yes", standard},
        {R"({"env":{"CLAUDE_CODE_DISABLE_1M_CONTEXT":"no"}})", "yes", extended},
        {"not json", "on", standard},
    };
    for (const Case& c : cases) {
        // A new fixture per case keeps one case's file and cached reading out of the next.
        Limits l;
        if (c.settings) {
            l.settings(*c.settings);
        }
        l.shell = c.shell;
        EXPECT_EQ(l.limits.limit("claude-opus-4-7", 0), c.expected)
            << c.settings.value_or("none") << " / " << c.shell.value_or("none");
    }
}

TEST(ContextLimits, ExtendedVariantChosenInSettings) {
    Limits l;
    // The name before [1m] has to match the model's family, so this entry lifts sonnet and leaves
    // haiku at standard.
    l.settings(R"({"model":"sonnet[1m]"})");
    EXPECT_EQ(l.limits.limit("Claude-Sonnet-4-5-20250929", 0), extended);
    EXPECT_EQ(l.limits.limit("claude-haiku-4-5", 0), standard);

    Limits opus;
    opus.settings(R"({"model":"opus[1m]"})");
    EXPECT_EQ(opus.limits.limit("claude-sonnet-4-5-20250929", 0), standard);

    Limits bare;
    bare.settings(R"({"model":"[1m]"})");
    EXPECT_EQ(bare.limits.limit("claude-sonnet-4-5", 0), standard);
}

TEST(ContextLimits, SettingsAreReadAgainOnlyWhenChanged) {
    Limits l;
    l.settings(R"({"model":"sonnet[1m]"})");
    EXPECT_EQ(l.limits.limit("claude-sonnet-4-5", 0), extended);

    // Same modification time: the cached reading stands even though the text changed.
    const auto path = l.folder / "settings.json";
    const auto stamp = std::filesystem::last_write_time(path);
    l.settings(R"({"model":"haiku[1m]"})");
    std::filesystem::last_write_time(path, stamp);
    EXPECT_EQ(l.limits.limit("claude-sonnet-4-5", 0), extended);

    // A different time forces a new reading, and haiku[1m] does not cover sonnet, so the limit
    // falls back to standard.
    std::filesystem::last_write_time(path, stamp + std::chrono::seconds(5));
    EXPECT_EQ(l.limits.limit("claude-sonnet-4-5", 0), standard);
}

}  // namespace
}  // namespace brimlatch::testing
