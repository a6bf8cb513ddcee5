/*
 * Tests how a NextStepBox is read from loosely shaped JSON, how its texts are prepared, and how it
 * is saved and restored. parse trims texts, tries second keys and drops actions it cannot use, but
 * gives no box without a recap. Decoding the saved form is strict, and one malformed action fails
 * the box. An action is either an app action, known by name, or a reply with a label and a text.
 * resultText stands apart and draws readable text out of a tool response.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Core/Coding/Coding.hpp"
#include "Core/Payload/NextStepBox.hpp"

namespace brimlatch {
namespace {

using nlohmann::json;
using Action = NextStepBox::Action;

std::optional<NextStepBox> parse(const char* input) {
    return NextStepBox::parse(json::parse(input), "call-1");
}

TEST(NextStepBox, ReadsRecapAskAndIdentifier) {
    auto box = parse(R"({"recap": "  Fixed the build \n", "ask": " Ship it? ", "blocked": true})");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->id, "call-1");
    EXPECT_EQ(box->recap, "Fixed the build");
    EXPECT_EQ(box->ask, "Ship it?");
    EXPECT_TRUE(box->blocked);

    // A blank recap counts as missing, so "outcome" takes its place, just as "next_ask" serves
    // when there is no "ask".
    auto outcome = parse(R"({"recap": "   ", "outcome": " Done  twice ", "next_ask": "Next?"})");
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->recap, "Done  twice");  // inner white space kept
    EXPECT_EQ(outcome->ask, "Next?");

    EXPECT_FALSE(parse(R"({"recap": "  "})"));
    EXPECT_FALSE(parse(R"({"recap": 3})"));
    // The input must be an object; an array gives no box.
    EXPECT_FALSE(NextStepBox::parse(json::array(), ""));
}

TEST(NextStepBox, BlockedFallsBackToTheLegacyFlag) {
    // "blocked" decides only when it is a real boolean, and then even false beats needs_user.
    // Otherwise needs_user decides, where true or any non-blank text means blocked, and a number,
    // null or blank text does not. In the second row "yes" is ignored and needs_user gives true.
    struct Case {
        const char* input;
        bool blocked;
    } cases[] = {
        {R"({"recap": "r", "blocked": false, "needs_user": true})", false},
        {R"({"recap": "r", "blocked": "yes", "needs_user": true})", true},
        {R"({"recap": "r", "blocked": "yes"})", false},
        {R"({"recap": "r", "needs_user": "yes"})", true},
        {R"({"recap": "r", "needs_user": "  "})", false},
        {R"({"recap": "r", "needs_user": 1})", false},
        {R"({"recap": "r", "needs_user": null})", false},
        {R"({"recap": "r"})", false},
    };
    // The result is used without a check, so each row must hold a valid recap.
    for (const auto& c : cases)
        EXPECT_EQ(parse(c.input)->blocked, c.blocked) << c.input;
}

TEST(NextStepBox, KeepsAtMostTwoOfTheFirstTwoEntries) {
    // The list is cut to two entries before unusable ones are dropped. With an empty label, commit
    // and merge, only commit remains; merge does not move up. One entry that is not an object
    // empties the whole list. An "actions" of the wrong type still hides "next_actions". An entry
    // with an "action" key is never a reply, even if that key is blank and a label is present. A
    // reply without a usable message sends its label.
    struct Case {
        const char* actions;
        std::vector<Action> expected;
    } cases[] = {
        {R"("actions": [{"action": "commit"}, {"label": "Go"}, {"action": "merge"}])",
         {Action::app("commit"), Action::reply("Go", "Go")}},
        {R"("actions": [{"label": ""}, {"action": "commit"}, {"action": "merge"}])",
         {Action::app("commit")}},
        {R"("actions": "x", "next_actions": [{"action": "commit"}])", {}},
        {R"("next_actions": [{"action": " create_pr "}])", {Action::app("create_pr")}},
        {R"("actions": [{"action": "commit"}, "text"])", {}},
        {R"("actions": [{"action": "fix", "label": "Fix"}])", {Action::app("fix")}},
        {R"("actions": [{"action": " ", "label": "Fix"}])", {}},
        {R"("actions": [{"label": "Run", "message": "/compact"}])", {}},
        {R"("actions": [{"label": "!rm"}])", {}},
        {R"("actions": [{"label": " Yes ", "message": " Do it "}])",
         {Action::reply("Yes", "Do it")}},
        {R"("actions": [{"label": "Yes", "message": "  "}])", {Action::reply("Yes", "Yes")}},
        {R"("actions": [{"label": "Ye\u200ds"}])", {}},
        {R"("actions": [{"label": "Yes", "message": "a\u200bb"}])", {}},
        {R"("actions": [{"label": 3}])", {}},
    };
    for (const auto& c : cases) {
        // The joined string is a temporary that lives to the end of this statement, long enough
        // for parse to read it through c_str.
        auto box = parse((std::string(R"({"recap": "r", )") + c.actions + "}").c_str());
        ASSERT_TRUE(box) << c.actions;
        EXPECT_EQ(box->actions, c.expected) << c.actions;
    }
}

TEST(NextStepBox, RepliesLeaveAppActionsOut) {
    NextStepBox box{
        "", "r", std::nullopt, false, {Action::app("commit"), Action::reply("A", "a text")}};
    ASSERT_EQ(box.replies().size(), 1u);
    EXPECT_EQ(box.replies()[0], (std::pair<std::string, std::string>{"A", "a text"}));
}

TEST(NextStepBox, SendableTexts) {
    // A slash matters only as the first character, where it would read as a command; the same goes
    // for "!". Invisible characters are refused anywhere in the text.
    EXPECT_TRUE(NextStepBox::isSendable("hi / there"));
    EXPECT_FALSE(NextStepBox::isSendable(""));
    EXPECT_FALSE(NextStepBox::isSendable("/clear"));
    EXPECT_FALSE(NextStepBox::isSendable("!ls"));
    EXPECT_FALSE(NextStepBox::isSendable("a\u200Eb"));  // left-to-right mark
}

TEST(NextStepBox, AppActionTitles) {
    // Underscores become spaces and only the first letter is raised, while "pr" and "ci" in these
    // names become capitals. The last row starts with a letter of two bytes in UTF-8, so raising a
    // single byte would not do.
    struct Case {
        const char* name;
        const char* title;
    } cases[] = {
        {"create_pr", "Create PR"},
        {"fix_ci", "Fix CI"},
        {"new_session", "New session"},
        {"Commit", "Commit"},
        {"ship_it_now", "Ship it now"},
        {"open_in_editor", "Open in editor"},
        {"", ""},
        {"émettre", "Émettre"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NextStepBox::appActionName(c.name), c.title);
}

TEST(NextStepBox, ResultTextOfToolResponses) {
    // Text blocks are joined with a line break and other blocks skipped, but an entry that is not
    // an object voids the list. "content" comes before "text", which is used when "content" cannot
    // be read, as with 4.
    struct Case {
        json response;
        std::optional<std::string> text;
    } cases[] = {
        {nullptr, std::nullopt},
        {"Shown in the next-step box.", "Shown in the next-step box."},
        {json::parse(
             R"([{"type": "text", "text": "a"}, {"type": "image"}, {"type": "text", "text": "b"}])"),
         "a\nb"},
        {json::parse(R"([{"type": "image"}])"), std::nullopt},
        {json::parse(R"([{"type": "text", "text": "a"}, "b"])"), std::nullopt},
        {json::parse(R"({"content": [{"type": "text", "text": "c"}], "text": "t"})"), "c"},
        {json::parse(R"({"content": 4, "text": "t"})"), "t"},
        {json::parse(R"({"content": "inner"})"), "inner"},
        {json::parse(R"({"other": 1})"), std::nullopt},
        {42, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NextStepBox::resultText(c.response), c.text) << c.response;
}

TEST(NextStepBox, ResultTextOfContentNestedFiftyThousandDeep) {
    // Each "content" is read in its object's place, so a response nested this
    // deep would recurse once per level.
    std::string text;
    // Each round opens one object, so the closing braces added below must match this count for the
    // text to parse.
    for (int i = 0; i < 50000; ++i)
        text += R"({"content": )";
    text += R"("innermost")";
    text += std::string(50000, '}');
    // There is text at the bottom, but the depth limit is reached first, and the result is
    // nullopt.
    EXPECT_EQ(NextStepBox::resultText(json::parse(text)), std::nullopt);
    // A shallow chain is still read through.
    EXPECT_EQ(NextStepBox::resultText(json::parse(R"({"content": {"content": "inner"}})")),
              "inner");
}

TEST(NextStepBox, SavedFormRoundTrips) {
    NextStepBox box{"id-1",
                    "Recap",
                    "Ask?",
                    true,
                    {Action::reply("Yes", "Yes please"), Action::app("create_pr")}};
    json saved = box;
    // Each action is an object whose only key names its kind. An app action keeps its name under
    // "_0", a reply uses "label" and "text".
    EXPECT_EQ(saved, json::parse(R"({"id": "id-1", "recap": "Recap", "ask": "Ask?", "blocked": true,
        "actions": [{"reply": {"label": "Yes", "text": "Yes please"}}, {"app": {"_0": "create_pr"}}]})"));
    EXPECT_EQ(coding::decode<NextStepBox>(saved), box);

    NextStepBox plain{"", "r", std::nullopt, false, {}};
    json plainSaved = plain;
    EXPECT_FALSE(plainSaved.contains("ask"));
    EXPECT_EQ(coding::decode<NextStepBox>(plainSaved), plain);
    // The copy is a separate object, so equal hashes show that the hash depends on values and not
    // on addresses.
    EXPECT_EQ(std::hash<NextStepBox>{}(box), std::hash<NextStepBox>{}(NextStepBox(box)));
}

TEST(NextStepBox, MalformedActionFailsTheWholeBox) {
    // In turn these have no kind, two kinds at once, an unknown kind, a missing "_0", and text
    // where an object belongs.
    const char* bad[] = {
        R"([{}])",
        R"([{"reply": {"label": "a", "text": "b"}, "app": {"_0": "c"}}])",
        R"([{"launch": {"_0": "c"}}])",
        R"([{"app": {}}])",
        R"([{"app": "create_pr"}])",
    };
    for (const char* actions : bad) {
        json saved = {
            {"id", ""}, {"recap", "r"}, {"blocked", false}, {"actions", json::parse(actions)}};
        EXPECT_THROW(coding::decode<NextStepBox>(saved), DecodingError) << actions;
    }
    // "blocked" is missing here and is required, unlike "ask", which may be left out.
    EXPECT_THROW(
        coding::decode<NextStepBox>(json::parse(R"({"id": "", "recap": "r", "actions": []})")),
        DecodingError);
}

}  // namespace
}  // namespace brimlatch
