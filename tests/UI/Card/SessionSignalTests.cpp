// The colours and words that name a session's state at a glance: which
// signal colour a session and a bare status take, and the state words with
// their elapsed times, never rounded up.
#include <gtest/gtest.h>

#include "UI/Card/SessionSignal.hpp"
#include "UI/Card/SessionStateWords.hpp"
#include "UI/Latch/Palette.hpp"
#include "tests/Support/SessionFixtures.hpp"

using namespace brimlatch;
using latch::Palette;

namespace {

// Elapsed times below are measured back from this fixed moment, so no expected text depends on the
// real clock.
const Date now{800'000'000};

SessionStatus hostAsking(std::vector<std::string> methods) {
    HostPrompt prompt;
    prompt.hostName = "Codex";
    for (auto& method : methods) {
        HostRequest request;
        // The count is taken before the push, so the first request is "r0" and the next "r1". An
        // empty method list leaves the prompt without requests, which the table tries as a case of
        // its own.
        request.id = "r" + std::to_string(prompt.requests.size());
        request.method = std::move(method);
        prompt.requests.push_back(std::move(request));
    }
    return SessionStatus::waitingInHost(std::move(prompt));
}

/// A session in `status` since `minutes` ago.
Session session(SessionStatus status, double minutes = 0) {
    Session made;
    made.id = "s";
    made.cwd = "/work/s";
    made.status = std::move(status);
    // Only updatedAt is set, in seconds, so 0.5 minutes becomes 30 s ago. Tests that need another
    // starting point set statusSince or attentionSince themselves.
    made.updatedAt = now.adding(-minutes * 60);
    return made;
}

// Marks a session as seen at `now`. For a finished one this turns the signal from green or iris to
// grey, even when it still asks something. The session is taken by value, so the caller's own
// stays unread.
Session read(Session session) {
    session.doneSeenAt = now;
    return session;
}

// Gives the session a next step that ends in an ask. A finished, unread session then reads as
// "Question" instead of "Done".
Session asking(Session session) {
    NextStepBox box;
    box.recap = "Shipped";
    box.ask = "Tag it?";
    session.nextStep = box;
    return session;
}

TEST(SessionSignal, eachSessionTakesTheColourOfWhatItWaitsFor) {
    const QColor finishedGrey = QColor::fromRgb(152, 152, 157);
    const QColor endedGrey = QColor::fromRgb(95, 95, 102);
    // The signal and the words have separate colours because they differ for idle and ended
    // sessions: the signal takes the darker grey, the words the lighter one.
    struct Case {
        const char* name;
        Session session;
        QColor signal;
        std::string words;
        QColor wordsColour;
    };
    // The wording of the time depends on the state: zero minutes reads "now" while waiting but
    // "just now" when done, and only failed, done and ended add "ago". Under a minute, "Working"
    // stands alone. Finished after 61 minutes gives "1 h 1 min ago"; ended after 1440 minutes
    // gives "1 d ago".
    const Case cases[] = {
        {"permission", session(brimlatch::testing::permissionStatus(), 3), Palette::amber(),
         "Needs you · 3 min", Palette::amber()},
        {"question", session(brimlatch::testing::questionStatus()), Palette::iris(),
         "Question · now", Palette::iris()},
        {"host, no request", session(hostAsking({})), Palette::amber(), "Needs you · now",
         Palette::amber()},
        {"host, unknown method", session(hostAsking({"item/whatever"})), Palette::amber(),
         "Needs you · now", Palette::amber()},
        {"host, user input first", session(hostAsking({"item/tool/requestUserInput"})),
         Palette::iris(), "Question · now", Palette::iris()},
        {"working", session(SessionStatus::working(), 0.5), Palette::azure(), "Working",
         Palette::azure()},
        {"failed", session(SessionStatus::failed({}), 5), Palette::red(), "Failed · 5 min ago",
         Palette::red()},
        {"done, unread", session(SessionStatus::done()), Palette::green(), "Done · just now",
         Palette::green()},
        {"done, unread, asks", asking(session(SessionStatus::done(), 61)), Palette::iris(),
         "Question · 1 h 1 min ago", Palette::iris()},
        {"done, read, asks", read(asking(session(SessionStatus::done(), 120))), finishedGrey,
         "Done · 2 h ago", finishedGrey},
        {"idle", session(SessionStatus::idle(), 0.9), endedGrey, "Idle", finishedGrey},
        {"ended", session(SessionStatus::ended(), 1440), endedGrey, "Ended · 1 d ago",
         finishedGrey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(signalColor(c.session), c.signal);
        const auto words = SessionStateWords::describe(c.session, now);
        EXPECT_EQ(words.text(), c.words);
        EXPECT_EQ(words.colour, c.wordsColour);
    }
}

TEST(SessionSignal, waitingIsTimedFromWhenTheSessionBeganToWait) {
    // Three different times, 30, 20 and 7 minutes back, so the text shows which one was used. For
    // a waiting session attentionSince wins.
    Session asks = session(brimlatch::testing::permissionStatus(), 30);
    asks.statusSince = now.adding(-20 * 60);
    asks.attentionSince = now.adding(-7 * 60);
    EXPECT_EQ(SessionStateWords::describe(asks, now).text(), "Needs you · 7 min");
    // Without attentionSince the time runs from statusSince, so 20 minutes is shown and not the 30
    // of updatedAt.
    Session works = session(SessionStatus::working(), 30);
    works.statusSince = now.adding(-20 * 60);
    EXPECT_EQ(SessionStateWords::describe(works, now).text(), "Working · 20 min");
}

TEST(SessionSignal, durationsCountWholeMinutesHoursAndDays) {
    struct Case {
        double seconds;
        std::optional<std::string> text;
    };
    // Parts of a unit are cut off: 3599 s is still "59 min", and 2879 minutes, one short of two
    // days, is "1 d" with its hours dropped. Less than a minute, a negative span or NaN gives no
    // text, and a huge span is held at 37037 days.
    const Case cases[] = {
        {-3600, std::nullopt},  // a clock turned back
        {59.9, std::nullopt},     {60, "1 min"},
        {59 * 60 + 59, "59 min"}, {3600, "1 h"},
        {61 * 60, "1 h 1 min"},   {1439 * 60, "23 h 59 min"},
        {1440 * 60, "1 d"},       {2879 * 60, "1 d"},
        {1e300, "37037 d"},       {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(SessionStateWords::duration(now.adding(-c.seconds), now), c.text);
    }
}

}  // namespace
