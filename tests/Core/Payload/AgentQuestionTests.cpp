/*
 * Tests how an AgentInquiry is read from JSON, answered, saved and hashed. There are two ways in:
 * parse is lenient and skips or blanks parts it cannot use, while coding::decode throws a
 * DecodingError on a missing or mistyped member. answers takes one list of option indexes per
 * question and returns a map from question text to the chosen labels, or nothing when the
 * selections do not fit.
 */
#include "Core/Payload/AgentQuestion.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <unordered_set>

#include "Core/Coding/Coding.hpp"

namespace brimlatch {
namespace {

using nlohmann::json;

// An entry that is not an object, such as "y", spoils the whole array, but an object without a
// text "question" is merely skipped. If no question is left after skipping, there is no inquiry.
TEST(AgentInquiryParse, NeedsAnArrayOfQuestionObjects) {
    for (const char* input : {R"({})", R"({"questions": {"question": "x"}})",
                              R"({"questions": []})", R"({"questions": [{"question": "x"}, "y"]})",
                              R"({"questions": [{"header": "no text"}]})", R"([])"}) {
        EXPECT_EQ(AgentInquiry::parse(json::parse(input)), std::nullopt) << input;
    }
    auto inquiry = AgentInquiry::parse(
        json::parse(R"({"questions": [{"question": 3}, {"question": "Which?"}]})"));
    ASSERT_TRUE(inquiry);
    ASSERT_EQ(inquiry->questions.size(), 1u);
    EXPECT_EQ(inquiry->questions[0].question, "Which?");
    EXPECT_EQ(inquiry->closesTurn, std::nullopt);
}

TEST(AgentInquiryParse, ReadsOptionsHeaderAndMultiSelect) {
    // Empty question text is still text, so that question stays. Options without a label are
    // dropped, and a description that is not text, here 5, is lost without costing the option.
    auto inquiry = AgentInquiry::parse(json::parse(R"({"questions": [
        {"question": "", "header": "Pick", "multiSelect": true,
         "options": [{"label": "A", "description": "first"}, {}, {"description": "no label"},
                     {"label": "B", "description": 5}]},
        {"question": "Bare options?", "options": ["A", {"label": "B"}], "multiSelect": "yes"}
    ]})"));
    ASSERT_TRUE(inquiry);
    ASSERT_EQ(inquiry->questions.size(), 2u);
    const auto& first = inquiry->questions[0];
    EXPECT_EQ(first.question, "");
    EXPECT_EQ(first.header, "Pick");
    EXPECT_TRUE(first.multiSelect);
    EXPECT_EQ(first.options, (std::vector<QuestionOption>{{"A", "first"}, {"B", std::nullopt}}));
    const auto& second = inquiry->questions[1];
    EXPECT_TRUE(second.options.empty());  // one bare text spoils the whole list
    // Only a JSON boolean counts, so the text "yes" reads as false.
    EXPECT_FALSE(second.multiSelect);
    EXPECT_EQ(second.header, std::nullopt);
    EXPECT_FALSE(inquiry->isAnswerableInNotch());
}

TEST(AgentInquiryAnswers, JoinsSortedSelections) {
    AgentQuestion question{"Which?", {{"A", {}}, {"B", {}}, {"C", {}}}, std::nullopt, true};
    AgentInquiry inquiry{{question}, std::nullopt};
    using Map = std::map<std::string, std::string>;
    // The indexes are sorted before the labels are joined: {2, 0} becomes 0, 2 and gives "A, C".
    EXPECT_EQ(inquiry.answers({{2, 0}}), (Map{{"Which?", "A, C"}}));
    // Repeated indexes are kept, not merged.
    EXPECT_EQ(inquiry.answers({{0, 0}}), (Map{{"Which?", "A, A"}}));
    // Each question needs at least one valid index, and there must be exactly as many lists as
    // questions.
    EXPECT_EQ(inquiry.answers({{}}), std::nullopt);
    EXPECT_EQ(inquiry.answers({{3}}), std::nullopt);
    EXPECT_EQ(inquiry.answers({{-1}}), std::nullopt);
    EXPECT_EQ(inquiry.answers({{0}, {0}}), std::nullopt);
    EXPECT_EQ(inquiry.answers({}), std::nullopt);

    AgentInquiry twice{{question, AgentQuestion{"Which?", {{"X", {}}}, std::nullopt, false}}, {}};
    EXPECT_EQ(twice.answers({{1}, {0}}), (Map{{"Which?", "X"}}));  // the later one replaces
}

TEST(AgentInquiry, AnswerableInNotchNeedsOptionsEverywhere) {
    AgentQuestion withOptions{"q", {{"A", {}}}, {}, false};
    AgentQuestion without{"q", {}, {}, false};
    EXPECT_TRUE((AgentInquiry{{withOptions}, {}}.isAnswerableInNotch()));
    EXPECT_FALSE((AgentInquiry{{withOptions, without}, {}}.isAnswerableInNotch()));
    // An inquiry without questions needs its own check, since a test that all questions have
    // options would pass on an empty list.
    EXPECT_FALSE((AgentInquiry{{}, {}}.isAnswerableInNotch()));
}

TEST(AgentQuestionCoding, RoundTripAndRequiredMembers) {
    AgentInquiry inquiry{{AgentQuestion{"Go?", {{"Yes", "now"}, {"No", {}}}, "H", true},
                          AgentQuestion{"Why?", {}, {}, false}},
                         true};
    json j = coding::encode(inquiry);
    // A missing header is left out, while an empty option list is still written because decoding
    // requires the member.
    EXPECT_EQ(j["questions"][1].dump(), R"({"multiSelect":false,"options":[],"question":"Why?"})");
    EXPECT_EQ(coding::decode<AgentInquiry>(json::parse(j.dump())), inquiry);

    AgentInquiry open{{AgentQuestion{"q", {}, {}, false}}, std::nullopt};
    EXPECT_FALSE(coding::encode(open).contains("closesTurn"));
    EXPECT_EQ(coding::decode<AgentInquiry>(coding::encode(open)), open);

    // In turn these lack "options", give a number for a boolean, and hold an option without a
    // label.
    for (const char* bad :
         {R"({"question": "q", "multiSelect": false})",
          R"({"question": "q", "options": [], "multiSelect": 0})",
          R"({"question": "q", "options": [{"detail": "d"}], "multiSelect": false})"}) {
        EXPECT_THROW(coding::decode<AgentQuestion>(json::parse(bad)), DecodingError) << bad;
    }
}

TEST(AgentQuestion, HashesByValue) {
    AgentInquiry a{{AgentQuestion{"q", {{"A", {}}}, {}, false}}, true};
    AgentInquiry b = a;
    std::unordered_set<AgentInquiry> set{a};
    // b equals a, so it must hash alike to be found. Changing closesTurn alone then makes it a
    // different value.
    EXPECT_TRUE(set.count(b));
    b.closesTurn = false;
    EXPECT_FALSE(set.count(b));
}

}  // namespace
}  // namespace brimlatch
