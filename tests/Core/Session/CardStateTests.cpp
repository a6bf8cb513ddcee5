/*
 * Pins down CardState as a value: how it is built from a Session, which status it shows, which ask
 * it puts forward and what survives saving. A card has a base status and lays other parts over it,
 * such as a host prompt, a failure, asks or a held question. projection(true) lets a host prompt
 * or failure cover the base, while projection(false) looks beneath that cover. The coding tests
 * then separate the parts that last from those that go with the running session.
 */
#include "Core/Session/CardState.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Core/Coding/Coding.hpp"
#include "tests/Core/Session/CardTestValues.hpp"

namespace brimlatch {
namespace {

using namespace brimlatch::testing;
using nlohmann::json;
using S = SessionStatus;
using Source = CardState::FailureSource;

const S kPermission = S::needsPermission(permission());

TEST(CardClaim, BuildsTheCardFromTheSessionStatus) {
    struct Case {
        const char* name;
        Session session;
        CardState card;
        // Comes from projection(true), where a failure or host prompt covers the base;
        // uncoveredShows comes from projection(false), without that cover.
        S coveredShows;
        S uncoveredShows;
    };
    auto failed = session(S::failed(failure()));
    auto inHost = session(S::waitingInHost(hostPrompt()));
    // The last activity becomes the working text of the base under the host prompt, which is what
    // the uncovered status shows.
    inHost.lastActivity = "Running tests";
    auto asking = session(kPermission);
    asking.pendingRequestID = "r1";
    auto askingWithAsks = asking;
    // Once the session has asks, "r1" is not carried into the card, even though this one ask may
    // no longer ask.
    askingWithAsks.pendingAsks = std::vector<PendingAsk>{ask("a1", kPermission, false, true)};
    // Without statusSince the finish time falls back to updatedAt, which is 200 in the shared
    // session; the next case sets statusSince and gets 150.
    auto doneNoSince = session(S::done("S"));
    auto doneSince = doneNoSince;
    doneSince.statusSince = Date{150};
    doneSince.doneSeenAt = Date{160};
    doneSince.nextStep = box();
    // An idle session has nothing to answer, so its identifier must not reach the card.
    auto idleWithStray = session(S::idle());
    idleWithStray.pendingRequestID = "stray";

    // Each edit names only what differs from a plain card with that base, so a field it leaves out
    // is expected at its default.
    auto expected = [](S base, auto edit) {
        CardState card = cardWith(std::move(base));
        edit(card);
        return card;
    };
    const Case cases[] = {
        {"failed", failed,
         expected(S::idle(),
                  [](auto& c) {
                      c.failure = CardState::Failure{failure(), Source::agent};
                  }),
         S::failed(failure()), S::idle()},
        {"waiting in host", inHost,
         expected(S::working("Running tests"), [](auto& c) { c.hostPrompt = hostPrompt(); }),
         S::waitingInHost(hostPrompt()), S::working("Running tests")},
        {"asking keeps its request", asking,
         expected(kPermission, [](auto& c) { c.requestID = "r1"; }), kPermission, kPermission},
        {"asking with asks drops the request", askingWithAsks,
         expected(kPermission, [](auto& c) { c.asks = {ask("a1", kPermission, false, true)}; }),
         kPermission, kPermission},
        {"done without statusSince", doneNoSince,
         expected(S::done("S"), [](auto& c) { c.finishedAt = Date{200}; }), S::done("S"),
         S::done("S")},
        {"done with statusSince", doneSince,
         expected(S::done("S"),
                  [](auto& c) {
                      c.finishedAt = Date{150};
                      c.doneSeenAt = Date{160};
                      c.nextStep = box();
                  }),
         S::done("S"), S::done("S")},
        {"idle drops a stray identifier", idleWithStray, expected(S::idle(), [](auto&) {}),
         S::idle(), S::idle()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CardState card(c.session);
        EXPECT_EQ(card, c.card);
        EXPECT_EQ(card.projection(true).status, c.coveredShows);
        EXPECT_EQ(card.projection(false).status, c.uncoveredShows);
    }
}

TEST(CardProjection, WhatStandsInFront) {
    // A held question shows over a base of done or idle, but waits behind one that is working.
    const S closing = S::waitingForInput(closingQuestion("Push?"));
    auto heldOver = [&](S base) {
        CardState card = cardWith(std::move(base));
        card.heldQuestion = CardState::HeldQuestion{closingQuestion("Push?"), Date{1}};
        return card;
    };
    EXPECT_EQ(heldOver(S::done()).projection(true).status, closing);
    EXPECT_EQ(heldOver(S::idle()).projection(true).status, closing);
    EXPECT_EQ(heldOver(S::working()).projection(true).status, S::working());

    // A live ask stands in front of the base and lends its identifier.
    CardState withAsks = cardWith(S::working(), std::nullopt);
    // The ask that is not live comes first in the list, so this also shows that being live counts
    // before position.
    withAsks.asks = {ask("dead", kPermission, false, false), ask("live", kPermission, true)};
    auto projection = withAsks.projection(true);
    EXPECT_EQ(projection.status, kPermission);
    EXPECT_EQ(projection.pendingRequestID, "live");
    // The whole list is passed on, not just the ask that stands in front.
    EXPECT_EQ(projection.pendingAsks, withAsks.asks);

    // An ask that may no longer ask is never the default; the base shows.
    CardState quiet = cardWith(kPermission, "r1");
    quiet.asks = {ask("q", S::waitingForInput(closingQuestion("Q?")), false, true)};
    EXPECT_EQ(quiet.projection(true).status, kPermission);
    EXPECT_EQ(quiet.projection(true).pendingRequestID, "r1");

    // A default ask that is not live shows without an identifier.
    CardState notLive = cardWith(S::working());
    notLive.asks = {ask("n", kPermission, false, false)};
    EXPECT_EQ(notLive.projection(true).pendingRequestID, std::nullopt);

    // An answerable request stays in front of a failure.
    CardState failing = cardWith(kPermission, "r1");
    failing.failure = CardState::Failure{failure(), Source::host};
    EXPECT_EQ(failing.projection(true).status, kPermission);
    // Without its identifier the request cannot be answered, so the failure now covers it. The
    // request is still the base, as projection(false) shows.
    failing.requestID.reset();
    EXPECT_EQ(failing.projection(true).status, S::failed(failure()));
    EXPECT_EQ(failing.projection(false).status, kPermission);

    EXPECT_EQ(cardWith(S::ended()).projection(true),
              (CardState::Projection{S::ended(), std::nullopt, std::nullopt}));
    // A card without asks projects nullopt and not an empty list.
    EXPECT_EQ(cardWith(S::idle()).projection(true).pendingAsks, std::nullopt);
}

TEST(CardCover, HostPromptThenBlockingBoxThenFailure) {
    CardState card = cardWith(S::done());
    EXPECT_EQ(card.cover(), std::nullopt);
    // A box that does not block covers nothing, so the cover stays empty until a failure is set.
    card.nextStep = box(false);
    EXPECT_EQ(card.cover(), std::nullopt);
    card.failure = CardState::Failure{failure(), Source::agent};
    EXPECT_EQ(card.cover(), S::failed(failure()));
    // The failure is still set, so getting the box back shows that a blocking box comes before a
    // failure.
    card.nextStep = box(true);
    auto cover = card.cover();
    ASSERT_TRUE(cover && cover->as<S::WaitingInHost>());
    const auto& prompt = cover->as<S::WaitingInHost>()->prompt;
    // The box is recast as a host prompt with one request: the identifier and the question come
    // from the box, and no turn is named.
    EXPECT_EQ(prompt.hostName, "Claude");
    ASSERT_EQ(prompt.requests.size(), 1u);
    EXPECT_EQ(prompt.requests[0].id, "box1");
    EXPECT_EQ(prompt.requests[0].method, "mcp__ccd_turn__wrap_up");
    EXPECT_EQ(prompt.requests[0].ask, "Ship it?");
    EXPECT_EQ(prompt.requests[0].turnID, std::nullopt);
    // The blocking box and the failure are both still there, and the host prompt goes before them.
    card.hostPrompt = hostPrompt();
    EXPECT_EQ(card.cover(), S::waitingInHost(hostPrompt()));
}

TEST(CardDefaultAsk, LiveFirstThenStillAsking) {
    auto live = ask("live", kPermission, true);
    auto still = ask("still", kPermission, false, false);
    auto gone = ask("gone", kPermission, false, true);
    // The list runs from the worst choice to the best, so the answer cannot come from position. An
    // ask that may no longer ask is never picked, not even when it is alone.
    EXPECT_EQ(CardState::defaultAsk({gone, still, live}), live);
    EXPECT_EQ(CardState::defaultAsk({gone, still}), still);
    EXPECT_EQ(CardState::defaultAsk({gone}), std::nullopt);
    EXPECT_EQ(CardState::defaultAsk({}), std::nullopt);
}

TEST(CardRestoresHeldQuestion, OnlyWhenTheQuestionComesBack) {
    CardState card = cardWith(S::done());
    const S held = S::waitingForInput(closingQuestion("Push?"));
    EXPECT_FALSE(card.restoresHeldQuestion(S::working()));
    card.heldQuestion = CardState::HeldQuestion{closingQuestion("Push?"), Date{1}};
    // The argument plays the part of the status shown before. Going from working to this done card
    // brings the held question back into view; if the question was already showing, nothing comes
    // back.
    EXPECT_TRUE(card.restoresHeldQuestion(S::working()));
    EXPECT_FALSE(card.restoresHeldQuestion(held));
    // The same text as a question not closing a turn is another question.
    auto open = closingQuestion("Push?");
    open.closesTurn.reset();
    EXPECT_TRUE(card.restoresHeldQuestion(S::waitingForInput(open)));
    // With a working base the held question stays hidden, so there is nothing to restore whatever
    // was shown before.
    card.base = S::working();
    EXPECT_FALSE(card.restoresHeldQuestion(S::idle()));
}

TEST(CardEndsOnShownQuestion, MatchesTheQuestionAcrossWrapping) {
    const S shown = S::waitingForInput(closingQuestion("Should I push the branch?"));
    struct Case {
        std::optional<std::string> words;
        S shown;
        bool ends;
    };
    auto notClosing = closingQuestion("Should I push the branch?");
    notClosing.closesTurn.reset();
    // Any run of white space counts as one blank, so the line break, tab and extra blanks in the
    // second row still match, and words may follow the question. Letter case has to agree. The
    // last three rows vary the shown status: a question that does not close a turn, an inquiry
    // with no questions in it, and a card that is done all give false.
    const Case cases[] = {
        {"Done.\n\nShould I push the branch?", shown, true},
        {"I can go on. Should I\n   push  the\tbranch? Or wait. Let me know.", shown, true},
        {"should i push the branch?", shown, false},
        {std::nullopt, shown, false},
        {"Should I push the branch?", S::waitingForInput(notClosing), false},
        {"Should I push the branch?", S::waitingForInput(AgentInquiry{{}, true}), false},
        {"Should I push the branch?", S::done(), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CardState::endsOnShownQuestion(c.words, c.shown), c.ends)
            << c.words.value_or("nil");
    }
}

TEST(CardCoding, SavedFormKeepsOnlyLastingParts) {
    // Parts that are not set are left out of the saved form and not written as null.
    EXPECT_EQ(coding::encode(CardState()).dump(), R"({"base":{"idle":{}},"generation":0})");

    CardState card = cardWith(S::done("S"), "r1");
    card.generation = 3;
    card.nextStep = box();
    card.heldQuestion = CardState::HeldQuestion{closingQuestion("Q?"), Date{12.5}};
    card.doneSeenAt = Date{13};
    card.finishedAt = Date{11};
    // From here on the fields belong to the running session. They, and the identifier "r1" above,
    // are absent from lasting, so the round trip has to lose them.
    card.asks = {ask("a", kPermission, true)};
    card.hostPrompt = hostPrompt();
    card.failure = CardState::Failure{failure(), Source::host};
    card.scheduledTurn = true;
    card.announcedFailure = "k";
    card.readFailure = CardState::ReadFailure{"k", Date{1}};
    card.closingQuestion = "Q?";
    card.turns = 9;

    // Going through text and back checks the form as it would be written, not just the json value
    // in memory.
    CardState restored = coding::decode<CardState>(json::parse(coding::encode(card).dump()));
    CardState lasting = cardWith(S::done("S"));
    lasting.generation = 3;
    lasting.nextStep = box();
    lasting.heldQuestion = card.heldQuestion;
    lasting.doneSeenAt = Date{13};
    lasting.finishedAt = Date{11};
    EXPECT_EQ(restored, lasting);
}

TEST(CardCoding, DamagedExtrasAreDroppedButTheBaseIsRequired) {
    auto decode = [](const char* text) { return coding::decode<CardState>(json::parse(text)); };
    EXPECT_EQ(decode(R"({"base": {"working": {}}})"), cardWith(S::working()));
    // Each extra is damaged in its own way: a number as text, an id of the wrong type, a held
    // question without its inquiry, a date as text and a null. Each falls back to its default, so
    // the generation is 0 and not 7.
    CardState damaged = decode(R"({"base": {"idle": {}}, "generation": "7",
        "nextStep": {"id": 1}, "heldQuestion": {"askedAt": 3}, "doneSeenAt": "x", "finishedAt": null})");
    EXPECT_EQ(damaged, CardState());
    // A date that is there but cannot be read costs the whole held question, while a missing date,
    // as in the next case, only leaves askedAt empty.
    CardState heldBadDate = decode(
        R"({"base": {"idle": {}}, "heldQuestion": {"inquiry": {"questions": []}, "askedAt": "soon"}})");
    EXPECT_EQ(heldBadDate.heldQuestion, std::nullopt);
    CardState heldNoDate =
        decode(R"({"base": {"idle": {}}, "heldQuestion": {"inquiry": {"questions": []}}})");
    ASSERT_TRUE(heldNoDate.heldQuestion);
    EXPECT_EQ(heldNoDate.heldQuestion->askedAt, std::nullopt);
    // JSON parses 4.0 as a floating-point number, and a whole value in that form is still accepted
    // as a generation.
    EXPECT_EQ(decode(R"({"base": {"idle": {}}, "generation": 4.0})").generation, 4);

    // The base is in turn missing, missing beside a good extra, an unknown status and null; the
    // last text is not an object at all.
    for (const char* bad : {R"({})", R"({"generation": 1})", R"({"base": {"asleep": {}}})",
                            R"({"base": null})", R"([])"}) {
        EXPECT_THROW(decode(bad), DecodingError) << bad;
    }
}

}  // namespace
}  // namespace brimlatch
