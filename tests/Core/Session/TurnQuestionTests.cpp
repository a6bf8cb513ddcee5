#include "Core/Session/TurnQuestion.hpp"

#include <gtest/gtest.h>

namespace brimlatch {
namespace {

using TurnQuestion::question;

TEST(TurnQuestion, ClosingParagraph) {
    EXPECT_EQ(question("Done with the refactor.\n\nShould I also update the tests?"),
              "Should I also update the tests?");
    EXPECT_EQ(question("I fixed it. Should I also update the tests?"),
              "I fixed it. Should I also update the tests?");
    EXPECT_EQ(question("All done.\n\nAnything else I can help with?"), std::nullopt);
    EXPECT_EQ(question("Fixed. What's next?"), std::nullopt);
    EXPECT_EQ(question("```\nwhy?"), std::nullopt);
    EXPECT_EQ(question("All done."), std::nullopt);
    EXPECT_EQ(question(""), std::nullopt);
    EXPECT_EQ(question("\n\n  \n\n"), std::nullopt);
    EXPECT_EQ(question("  \n\nShall I push?  \n\n  "), "Shall I push?");
}

TEST(TurnQuestion, LongQuestionsAreCutToFourHundredCharacters) {
    std::string longQuestion(899, 'a');
    longQuestion += "?";
    EXPECT_EQ(question(longQuestion), std::string(400, 'a'));
    // Characters, not bytes: each "é" (two bytes) counts once.
    std::string accented;
    for (int i = 0; i < 450; ++i)
        accented += "\u00e9";
    accented += "?";
    auto cut = question(accented);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->size(), 800u);
}

TEST(TurnQuestion, QuestionWithOptions) {
    struct Case {
        std::string text;
        std::optional<std::string> result;
    };
    const std::string q = "Which way should I go?";
    const Case cases[] = {
        {"Here is the plan.\n\n" + q + "\n1. Keep the cache\n2. Drop it",
         q + "\n1. Keep the cache\n2. Drop it"},
        {q + "\n- a) Keep\n- b) Drop", q + "\na) Keep\nb) Drop"},
        {q + "\n* **A)** Keep\n\u2022 (b) Drop", q + "\n**A)** Keep\n(b) Drop"},
        // Options in the next paragraph.
        {"Notes.\n" + q + "\n\n1. Keep\n2. Drop", q + "\n1. Keep\n2. Drop"},
        // A single option is not a list.
        {q + "\n1. Keep", std::nullopt},
        // A line that is not an option spoils the list.
        {q + "\n1. Keep\nmaybe drop", std::nullopt},
        // One short closing remark is tolerated, three paragraphs are not.
        {q + "\n1. Keep\n2. Drop\n\nTell me when ready.", q + "\n1. Keep\n2. Drop"},
        {q + "\n1. Keep\n2. Drop\n\nOne.\n\nTwo.\n\nThree.", std::nullopt},
        {q + "\n1. Keep\n2. Drop\n\n```\ncode\n```", std::nullopt},
        {q + "\n1. Keep\n2. Drop\n\n" + std::string(401, 'x'), std::nullopt},
        // The question itself may not be a sign-off.
        {"Anything else?\n1. Yes\n2. No", std::nullopt},
        // Only the last four paragraphs are searched.
        {q + "\n1. Keep\n2. Drop\n\nA.\n\nB.\n\nC.\n\nD.", std::nullopt},
        // A label needs a blank and more text after it.
        {q + "\n1.Keep\n2.Drop", std::nullopt},
        {q + "\n100. Keep\n101. Drop", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(question(c.text), c.result) << c.text;
    }
}

TEST(TurnQuestion, SignOffs) {
    EXPECT_TRUE(TurnQuestion::isSignOff("  Anything else I can help with?"));
    EXPECT_TRUE(TurnQuestion::isSignOff("HOW CAN I HELP"));
    EXPECT_TRUE(TurnQuestion::isSignOff("What would you like next?"));
    EXPECT_FALSE(TurnQuestion::isSignOff("Should I also update the docs?"));
}

}  // namespace
}  // namespace brimlatch
