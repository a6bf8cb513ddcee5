/*
 * Checks how a session is reduced to the one line of text in the bar. text() chooses the source by
 * status: ask() for a permission request, the question or summary for other waits and failures,
 * and a ranked list of sources for a finish. oneLine() does the shaping, removing markup, joining
 * lines and limiting the length, while firstSentence() and lastQuestion() cut a longer text down.
 * The pieces are tested alone before text() combines them.
 */
#include <gtest/gtest.h>

#include "Core/Session/Session.hpp"
#include "Core/Store/BarLine.hpp"

using namespace brimlatch;

namespace {

PermissionRequest bash(std::string command, std::optional<std::string> purpose) {
    PermissionRequest request;
    request.toolName = "Bash";
    // A marker text: the expected lines are built from command and purpose, so seeing "summary" in
    // a result would show that ask() used the wrong source.
    request.summary = "summary";
    request.tool = ToolDetail(ToolDetail::Bash{std::move(command), std::move(purpose), false});
    return request;
}

Session withStatus(SessionStatus status) {
    Session session;
    session.id = "claude:1";
    session.cwd = "/a";
    session.status = std::move(status);
    return session;
}

}  // namespace

TEST(BarLine, PermissionRequestTexts) {
    // Only the first command line with content is used, placed after the purpose and a middle dot.
    // With a missing or empty purpose the dot is left out as well.
    EXPECT_EQ(BarLine::ask(bash("npm test\n  --watch\n", "Run the tests")),
              "Run the tests \u00B7 npm test");
    EXPECT_EQ(BarLine::ask(bash("\n\nls -la\nwc", std::nullopt)), "ls -la");
    EXPECT_EQ(BarLine::ask(bash("ls", "")), "ls");
    // A command made only of line breaks comes back unchanged from ask(). It is oneLine() that
    // turns blank text into no line.
    EXPECT_EQ(BarLine::ask(bash("\n\n", std::nullopt)), "\n\n");
    EXPECT_FALSE(BarLine::oneLine(BarLine::ask(bash("\r\n\n", std::nullopt))));
    PermissionRequest plain;
    plain.summary = "Write a file";
    EXPECT_EQ(BarLine::ask(plain), "Write a file");
    // Without a command to quote, an edit is described by the tool's own title.
    PermissionRequest edit;
    edit.tool = ToolDetail(ToolDetail::Edit{"src/a.ts", {}});
    EXPECT_EQ(BarLine::ask(edit), edit.tool->title());
}

TEST(BarLine, OneLineTable) {
    const std::string x139(139, 'x');
    struct Case {
        std::string input;
        std::optional<std::string> expected;
    };
    // The limit is 140 characters including the ellipsis: 140 letters pass unchanged, while 141
    // become 139 plus the ellipsis. In the row with eight spaces the cut after 139 falls just
    // behind them (131 + 8), and they are trimmed before the ellipsis is added. Double stars and
    // backticks are removed, but single stars stay.
    const std::vector<Case> cases = {
        {"**Bold** and `code` and *one*", "Bold and code and *one*"},
        {"  first  \n\n\t second\r\nthird\u2028fourth ", "first second third fourth"},
        {"\n \t \n", std::nullopt},
        {"", std::nullopt},
        {std::string(140, 'a'), std::string(140, 'a')},
        {std::string(141, 'a'), std::string(139, 'a') + "\u2026"},
        {std::string(131, 'a') + "        " + std::string(10, 'b'),
         std::string(131, 'a') + "\u2026"},
        // Characters, not bytes: 141 letters with combining accents.
        {[] {
             // A letter and its combining accent are two code points but one character. Counting
             // code points would cut this text at about half the expected length.
             std::string s;
             for (int i = 0; i < 141; ++i)
                 s += "e\u0301";
             return s;
         }(),
         [] {
             std::string s;
             for (int i = 0; i < 139; ++i)
                 s += "e\u0301";
             return s + "\u2026";
         }()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BarLine::oneLine(c.input), c.expected) << c.input;
}

TEST(BarLine, FirstSentenceSkipsAbbreviationsAndInitials) {
    struct Case {
        std::string input;
        std::string expected;
    };
    // A full stop after an abbreviation such as "e.g.", "Dr." or "cf.", or after a single initial,
    // does not end the sentence. A digit is no initial, so "Version 2." does end there. Text
    // without a sentence end is returned whole.
    const std::vector<Case> cases = {
        {"Fixed the bug. Added a test.", "Fixed the bug."},
        {"Done! More later.", "Done!"},
        {"Used e.g. the cache. Then more.", "Used e.g. the cache."},
        {"Asked Dr. Who. Then left.", "Asked Dr. Who."},
        {"Spoke to J. Smith today. Fine.", "Spoke to J. Smith today."},
        {"See (cf. notes) now. Yes.", "See (cf. notes) now."},
        {"Version 2. Next.", "Version 2."},
        {"No sentence end here", "No sentence end here"},
        {"Ends at the end.", "Ends at the end."},
        {"Mixed E.G. case. Done.", "Mixed E.G. case."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BarLine::firstSentence(c.input), c.expected) << c.input;
}

TEST(BarLine, LastQuestionTable) {
    struct Case {
        std::string input;
        std::optional<std::string> expected;
    };
    // The result runs from the last sentence end or line break before the final question mark up
    // to that mark, so trailing words are dropped. A question mark with no words before it is not
    // a question.
    const std::vector<Case> cases = {
        {"I changed the file. Should I also update the docs?", "Should I also update the docs?"},
        {"Options:\nA or B? Trailing words", "A or B?"},
        {"Use e.g. the cache or not?", "Use e.g. the cache or not?"},
        {"Nothing to ask.", std::nullopt},
        {"?", std::nullopt},
        {"Done. ?", std::nullopt},
        {"First? Second?", "Second?"},
        {"  Why?", "Why?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BarLine::lastQuestion(c.input), c.expected) << c.input;
}

TEST(BarLine, TextBySessionStatus) {
    EXPECT_EQ(BarLine::text(withStatus(SessionStatus::needsPermission(bash("make", "Build")))),
              "Build \u00B7 make");
    AgentQuestion question;
    question.question = "Which **target**?";
    EXPECT_EQ(
        BarLine::text(withStatus(SessionStatus::waitingForInput(AgentInquiry{{question}, {}}))),
        "Which target?");
    // An inquiry that holds no questions has nothing to show, so the line is absent, not empty.
    EXPECT_FALSE(BarLine::text(withStatus(SessionStatus::waitingForInput(AgentInquiry{}))));
    HostPrompt prompt{{}, "Codex"};
    // Compared with the prompt's own summary, so the wording of host prompts can change without
    // touching this test. The failure below is handled the same way.
    EXPECT_EQ(BarLine::text(withStatus(SessionStatus::waitingInHost(prompt))),
              BarLine::oneLine(prompt.summary()));
    HostFailure failure{"t", HostFailure::Reason::systemError, "Codex", std::nullopt};
    EXPECT_EQ(BarLine::text(withStatus(SessionStatus::failed(failure))),
              BarLine::oneLine(failure.summary()));
    for (auto status :
         {SessionStatus::working("x"), SessionStatus::idle(), SessionStatus::ended()}) {
        EXPECT_FALSE(BarLine::text(withStatus(status)));
    }
}

TEST(BarLine, AFinishSaysItsNextStepItsClosingQuestionOrItsFirstSentence) {
    // Each step adds a source of higher rank and leaves the lower ones in place. From highest to
    // lowest they are the next step's ask, its recap, the question in the closing paragraph, and
    // the first sentence of the finish text.
    Session done = withStatus(SessionStatus::done("Fixed it. Also tidied."));
    EXPECT_EQ(BarLine::text(done), "Fixed it.");

    CardState card;
    card.base = SessionStatus::done("Fixed it. Also tidied.");
    card.closingQuestion = "I fixed it. Want me to push?";
    done.card = card;
    EXPECT_EQ(BarLine::text(done), "Want me to push?");
    // A closing text without a question mark yields no question, so the line falls back to the
    // first sentence.
    done.card->closingQuestion = "No question here.";
    EXPECT_EQ(BarLine::text(done), "Fixed it.");

    NextStepBox box;
    box.recap = "Recap line";
    done.nextStep = box;
    EXPECT_EQ(BarLine::text(done), "Recap line");
    done.nextStep->ask = "Open the PR?";
    EXPECT_EQ(BarLine::text(done), "Open the PR?");

    // A finish with no text, card or next step gives no line at all.
    Session bare = withStatus(SessionStatus::done());
    EXPECT_FALSE(BarLine::text(bare));
}
