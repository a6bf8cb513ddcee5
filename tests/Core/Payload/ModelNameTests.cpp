/*
 * Tests, through two tables, how a model identifier is shortened for display and how an effort
 * setting is reduced to a lower-case word; nullopt means there is nothing to show.
 */
#include <gtest/gtest.h>

#include "Core/Payload/ModelName.hpp"

namespace brimlatch {
namespace {

TEST(ModelName, ShortNames) {
    // Trailing dates and "latest" are dropped, and nullopt results if nothing else is left. For
    // Claude the version may stand before or after the family: "claude-3-5-sonnet" gives "Sonnet
    // 3.5", and "claude-opus-4-1-20250805" gives "Opus 4.1". A dotted "3.7" is not read as a
    // version there, so only "Sonnet" remains. Names that fit no known pattern, such as "o4-mini",
    // come back as written.
    struct Case {
        std::optional<std::string> id;
        std::optional<std::string> name;
    } cases[] = {
        {"claude-opus-4-1-20250805", "Opus 4.1"},
        {"claude-3-5-sonnet", "Sonnet 3.5"},
        {"claude-3-7-sonnet-latest", "Sonnet 3.7"},
        {"claude-opus-4-1[1m]", "Opus 4.1"},
        {"us.anthropic.claude-sonnet-4-20250514-v1:0", "Sonnet 4"},
        {"openrouter/anthropic/claude-3.7-sonnet", "Sonnet"},
        {"claude-instant-1.2", "claude-instant-1.2"},
        {"gpt-5-codex", "GPT-5 Codex"},
        {"gpt-4o-mini", "GPT-4o Mini"},
        {"gpt-4.1-2025-04-14", "GPT-4.1"},
        {"gpt-oss-120b", "GPT-OSS 120B"},
        {"gpt", "gpt"},
        {"o4-mini", "o4-mini"},
        {"gemini-2.5-pro", "Gemini 2.5 Pro"},
        {"qwen2.5-coder-32b-instruct", "Qwen2.5 Coder 32B"},
        {"qwen3-235b-a22b", "Qwen3 235B A22B"},
        {"deepseek-chat", "deepseek-chat"},
        {"latest", std::nullopt},
        {std::nullopt, std::nullopt},
        {" \n\t", std::nullopt},
        {"20250805", std::nullopt},
        {"<synthetic>", std::nullopt},
        {"  CLAUDE-Sonnet-4-5  ", "Sonnet 4.5"},
        {"GPT-4O", "GPT-4o"},
        {"model-2025-1-02-x-2024-01-02", "model-2025-1-02-x-2024-01-02"},
        {"claude--haiku---3", "Haiku 3"},
        {"gemini", "Gemini"},
        {"qwen", "Qwen"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ModelName::shortName(c.id), c.name) << c.id.value_or("nil");
    }
}

TEST(ModelName, Effort) {
    // A word must start with a letter, have no inner space and be at most 16 characters long: the
    // row ending in "p" has 16 and passes, the one ending in "q" has 17 and fails.
    struct Case {
        std::optional<std::string> raw;
        std::optional<std::string> word;
    } cases[] = {
        {"high", "high"},
        {"  Medium \n", "medium"},
        {"none", std::nullopt},
        {"NONE", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
        {"abcdefghijklmnop", "abcdefghijklmnop"},
        {"abcdefghijklmnopq", std::nullopt},
        {"2high", std::nullopt},
        {"very high", std::nullopt},
        {"x-high", "x-high"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ModelName::effort(c.raw), c.word) << c.raw.value_or("nil");
}

}  // namespace
}  // namespace brimlatch
