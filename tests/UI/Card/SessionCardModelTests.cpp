// A session card's model over a real session store, answer feedback and
// answer dispatcher (with a resolver that records what it is asked), on the
// virtual clock: which ask it shows, arming, receipts, the grants of the
// Allow menu, the deny note, the bulk cover, the prompt-cache clock, what it
// tells its view and the status text it styles.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "Actions/Answers/ActionDispatcher.hpp"
#include "Actions/Answers/AnswerFeedback.hpp"
#include "Actions/Answers/DecisionResolver.hpp"
#include "UI/Card/HeaderChips.hpp"
#include "UI/Card/SessionCardModel.hpp"
#include "UI/Card/SessionCardSource.hpp"
#include "UI/Card/SessionSignal.hpp"
#include "tests/Windows/ViewModel/ViewModelWorld.hpp"

using namespace brimlatch;
using namespace brimlatch::testing;
using namespace std::chrono_literals;
using brimlatch::card::SessionCardModel;
using Control = ActionDispatcher::Control;
using Scope = ActionDispatcher::GrantScope;

namespace {

/// Answers every request and remembers each call.
class RecordingResolver : public DecisionResolver {
  public:
    // The session id is left out, so a test with several sessions has to tell them apart by
    // request id.
    struct Call {
        Control control;
        std::optional<std::string> requestID;
        // Lets a test compare a whole list of calls at once, including their order and the scope
        // of each approval.
        friend bool operator==(const Call&, const Call&) = default;
    };
    std::vector<Call> calls;

    // Reports success whatever it is asked, so a press that gets this far always counts as
    // answered.
    ActionDispatcher::DecisionOutcome resolveDecision(
        const Control& control, const std::string&,
        const std::optional<std::string>& requestID) override {
        calls.push_back({control, requestID});
        return ActionDispatcher::DecisionOutcome::resolved;
    }
    void userIsLookingAtHost(const std::string&) override {}
};

// With live set to false the ask is still listed as pending but can no longer be answered; the
// grant and cover tests rely on that difference.
PendingAsk permissionAsk(const std::string& id, const std::string& summary, bool live = true) {
    PendingAsk ask;
    ask.id = id;
    ask.status = SessionStatus::needsPermission(PermissionRequest{"Bash", summary, {}, true});
    ask.isLive = live;
    return ask;
}

// Connects the dispatcher, which is static and shared by the process, to this test's own store,
// feedback and resolver. The destructor has to undo that, or the next test would find pointers to
// objects that are gone.
class CardModel : public ::testing::Test {
  protected:
    CardModel() {
        ActionDispatcher::Services services;
        services.answerFeedback = feedback;
        ActionDispatcher::setServices(services);
        // The store is a member of world, so the shared pointer gets a deleter that does nothing;
        // the usual one would delete an object it does not own.
        ActionDispatcher::setStore(std::shared_ptr<SessionStore>(&world.store, [](auto*) {}));
        ActionDispatcher::registerResolver("claude", resolver);
        source.setStore(&world.store);
        source.setFeedback(feedback);
        chips.setAnimates(false);
        // Made last, when the dispatcher, the source and the chips are ready for it.
        card = makeCard("claude:one");
    }
    ~CardModel() override {
        // The card goes first, while the source and chips it was given still exist. Only then does
        // the dispatcher let go of the store and resolver.
        card.reset();
        ActionDispatcher::reset();
    }

    // The id is set last, once the card has its chips and its source. The card may exist before
    // its session does: many tests make the card first and add the session afterwards.
    std::unique_ptr<SessionCardModel> makeCard(const std::string& id) {
        auto made = std::make_unique<SessionCardModel>();
        made->setChips(&chips);
        made->setSource(&source);
        made->setSessionID(QString::fromStdString(id));
        return made;
    }

    /// The session `id` waiting on `asks`, the first of them its own request.
    void asking(const std::string& id, std::vector<PendingAsk> asks) {
        Session session;
        // An existing session is edited and not rebuilt, so a title, agent or prompt cache set
        // through change survives a later call.
        if (const auto found = world.store.sessions().find(id);
            found != world.store.sessions().end()) {
            session = found->second;
        } else {
            session.id = id;
            session.cwd = "/work/one";
            session.terminal.tty = "pts/1";
            session.startedAt = currentDate();
        }
        session.card.reset();
        // Status, request id and list of asks are set together so they agree. No asks at all means
        // a session at work.
        session.status = asks.empty() ? SessionStatus::working() : asks.front().status;
        session.pendingRequestID =
            asks.empty() ? std::nullopt : std::optional<std::string>(asks.front().id);
        // No asks are stored as an empty optional, not as an empty list.
        session.pendingAsks =
            asks.empty() ? std::nullopt : std::optional<std::vector<PendingAsk>>(asks);
        session.updatedAt = currentDate();
        world.store.upsert(std::move(session), true, SessionStore::Admission::immediate);
        // Runs the work the store has posted, so a test can check the card right after this call.
        world.actor.runPending();
    }

    // The session must already be in the store, as at() throws for an unknown id. Unlike asking,
    // this leaves updatedAt alone, so an edit that does nothing stores an identical session.
    void change(const std::string& id, const std::function<void(Session&)>& edit) {
        Session session = world.store.sessions().at(id);
        edit(session);
        world.store.upsert(std::move(session), true, SessionStore::Admission::immediate);
        world.actor.runPending();
    }

    // Declared first because it holds the virtual clock and the store. Members are destroyed in
    // reverse order, so it also outlives the source, the chips and the card.
    ViewModelWorld world;
    // One object shared by the dispatcher and the source, so a receipt from a press and one
    // recorded by hand reach the card the same way.
    std::shared_ptr<AnswerFeedback> feedback = std::make_shared<AnswerFeedback>();
    std::shared_ptr<RecordingResolver> resolver = std::make_shared<RecordingResolver>();
    card::SessionCardSource source;
    card::HeaderChips chips{nullptr};
    std::unique_ptr<SessionCardModel> card;
};

// Checks the fixture itself. If the store dropped or merged the asks, the failures of the tests
// below would point at the card instead.
TEST_F(CardModel, theStoreKeepsTheAsksTheTestsGiveIt) {
    asking("claude:one", {permissionAsk("a", "Run make"), permissionAsk("b", "Run ls")});
    const auto& session = world.store.sessions().at("claude:one");
    ASSERT_TRUE(session.pendingAsks);
    EXPECT_EQ(session.pendingAsks->size(), 2u);
    EXPECT_TRUE(session.status.is(SessionStatus::Case::needsPermission));
}

// Follows one answer on the clock: pressed at 0, the receipt shows until 700 ms, then b appears
// and is armed for 640 ms, until 1340 ms. An armed ask ignores presses, so a click meant for a
// cannot answer b.
TEST_F(CardModel, anAnsweredAskStaysDimmedUnderItsReceiptThenTheNextIsArmed) {
    asking("claude:one", {permissionAsk("a", "Run make"), permissionAsk("b", "Run ls")});
    EXPECT_EQ(card->askKeyText(), "a");
    EXPECT_FALSE(card->isArmed()) << "a first ask on a card is not armed";

    card->allow();
    // The decision reaches the resolver through posted work, so the calls can be checked only
    // after this.
    world.actor.runPending();
    ASSERT_EQ(resolver->calls.size(), 1u);
    EXPECT_EQ(resolver->calls[0], (RecordingResolver::Call{Control::approve(Scope::once), "a"}));
    // The agent took it: only B is left, while A's receipt still shows.
    asking("claude:one", {permissionAsk("b", "Run ls")});
    EXPECT_TRUE(card->showsAnsweredRequest());
    EXPECT_EQ(card->askKeyText(), "a");
    EXPECT_EQ(card->receiptText(), "Allowed · Run make");
    EXPECT_EQ(card->controls(), SessionCardModel::Controls::Receipt);
    EXPECT_EQ(card->attention(), SessionCardModel::Attention::RequestPart);
    EXPECT_EQ(card->kind(), SessionCardModel::Kind::Ask);

    // One millisecond before the receipt's 700 ms are over, a is still shown, although the store
    // now holds only b.
    world.advance(699ms);
    EXPECT_TRUE(card->showsAnsweredRequest());
    world.advance(1ms);
    EXPECT_FALSE(card->showsAnsweredRequest());
    EXPECT_EQ(card->askKeyText(), "b");
    EXPECT_TRUE(card->isArmed());
    EXPECT_EQ(card->controls(), SessionCardModel::Controls::Buttons);

    // Presses while armed reach nothing.
    card->allow();
    card->deny();
    card->allowForSession();
    // Together with the next advance this makes 640 ms, the whole arming span, checked on both
    // sides of its end.
    world.advance(639ms);
    EXPECT_EQ(resolver->calls.size(), 1u);
    EXPECT_TRUE(card->isArmed());
    world.advance(1ms);
    EXPECT_FALSE(card->isArmed());
    card->allow();
    world.actor.runPending();
    ASSERT_EQ(resolver->calls.size(), 2u);
    EXPECT_EQ(resolver->calls[1], (RecordingResolver::Call{Control::approve(Scope::once), "b"}));
}

// Watches each change signal of the tool detail, not only the end result, because a mixture of two
// asks would be visible only in the middle of an update.
TEST_F(CardModel, theAskAreaHandsOverOnlyFromAnAnsweredRequestAndNeverMixesTwoAsks) {
    // Puts the command both in the summary, which feeds the status text, and in the tool detail,
    // so the two can be checked against each other.
    auto bashAsk = [](const std::string& id, const std::string& command) {
        PendingAsk ask = permissionAsk(id, "Run " + command);
        // The pointer leads into the ask's own status, so this changes the ask in place before it
        // is returned.
        ask.status.as<SessionStatus::NeedsPermission>()->request.tool =
            ToolDetail{ToolDetail::Bash{command, std::nullopt, false}};
        return ask;
    };
    // Whenever the detail tells its view, its key and its command agree,
    // and so do the status text's.
    std::vector<std::string> told;
    QObject::connect(card->toolDetailModel(), &requests::ToolDetailModel::changed, [&] {
        const QVariantMap view = card->toolDetailModel()->view();
        const QVariantList pieces = view["pieces"].toList();
        const QString command = pieces.isEmpty() ? "" : pieces[0].toMap()["text"].toString();
        // Noted as key and command, for example \"b:ls handing over\", so one string shows whether
        // the two belong together.
        told.push_back(view["key"].toString().toStdString() + ":" + command.toStdString() +
                       (view["handsOver"].toBool() ? " handing over" : ""));
        const QVariantMap status = card->statusView();
        // Checked while the signal is being delivered: the status text must already be on the same
        // ask when the detail tells its view.
        EXPECT_EQ(status["key"], view["key"]);
        EXPECT_EQ(status["handsOver"], view["handsOver"]);
    });
    asking("claude:one", {bashAsk("a", "make"), bashAsk("b", "ls")});
    EXPECT_FALSE(card->statusView()["handsOver"].toBool()) << "a first ask simply shows";
    EXPECT_EQ(card->statusView()["richText"].toString().contains("Run make"), true);

    card->allow();
    world.actor.runPending();
    asking("claude:one", {bashAsk("b", "ls")});
    world.advance(700ms);
    EXPECT_EQ(card->askKeyText(), "b");
    EXPECT_TRUE(card->handsOver()) << "the answered request gives way to the next";
    EXPECT_TRUE(card->statusView()["richText"].toString().contains("Run ls"));
    EXPECT_EQ(told.back(), "b:ls handing over");
    // Goes through all the states told so far. A mixture such as the key a with the command ls
    // would fail here even if it was put right a moment later.
    for (const auto& each : told) {
        EXPECT_TRUE(each.starts_with("a:make") || each.starts_with("b:ls")) << each;
    }
    world.advance(600ms);
    EXPECT_FALSE(card->handsOver()) << "the hand-over is over";

    // Paging and a new ask without an answer replace the view at once.
    asking("claude:one", {bashAsk("b", "ls"), bashAsk("c", "pwd")});
    // The mark has to be set before the id, because the change of id is what uses it up.
    card->setPagedByUser(true);
    card->setPagedAskID("c");
    EXPECT_EQ(told.back(), "c:pwd");
    asking("claude:one", {bashAsk("d", "df")});
    // The ask was replaced without an answer, so there is no hand-over, unlike b following the
    // answered a.
    EXPECT_EQ(told.back(), "d:df");
    EXPECT_FALSE(card->statusView()["handsOver"].toBool());
}

// Arming depends on why the shown ask changed: a replacement arms, while paging by the user and a
// first ask do not.
TEST_F(CardModel, armingFollowsHowTheShownAskChanged) {
    // Two asks replacing each other within the arming span: only the latest
    // is armed, for a full span from its own arm.
    asking("claude:one", {permissionAsk("a", "Run make")});
    asking("claude:one", {permissionAsk("b", "Run ls")});
    // Nobody answered a; being replaced is enough to arm b.
    EXPECT_TRUE(card->isArmed());
    world.advance(400ms);
    asking("claude:one", {permissionAsk("c", "Run pwd")});
    EXPECT_EQ(card->armedAskID(), "c");
    // Now 1000 ms after b appeared. The span b started would have ended at 640 ms, and it must not
    // disarm c, which was armed at 400 ms.
    world.advance(600ms);
    EXPECT_TRUE(card->isArmed());
    // 400 + 640 = 1040 ms, the end of c's own span.
    world.advance(40ms);
    EXPECT_FALSE(card->isArmed());

    // Paging is the user's own move: no arming, and the mark is spent.
    asking("claude:one", {permissionAsk("c", "Run pwd"), permissionAsk("d", "Run df")});
    card->setPagedByUser(true);
    card->setPagedAskID("d");
    EXPECT_EQ(card->askKeyText(), "d");
    EXPECT_FALSE(card->isArmed());
    // The mark covers a single move, so a later replacement is not mistaken for paging.
    EXPECT_FALSE(card->pagedByUser());

    // A paged id that is no longer pending falls back to the default ask.
    asking("claude:one", {permissionAsk("c", "Run pwd")});
    // The id the user paged to is kept although d is gone; only the ask that is shown falls back.
    EXPECT_EQ(card->pagedAskID(), "d");
    EXPECT_EQ(card->askKeyText(), "c");

    // A receipt ends arming at once.
    asking("claude:one", {permissionAsk("e", "Run du")});
    ASSERT_TRUE(card->isArmed());
    AnswerReceipt receipt;
    receipt.id = UUID::random();
    receipt.text = "Allowed";
    receipt.lifetime = 700ms;
    // Recorded directly and not through a press, since presses are ignored while the ask is armed.
    feedback->record(receipt, "claude:one");
    EXPECT_FALSE(card->isArmed());

    // The working card's first ask is no replacement.
    auto other = makeCard("claude:two");
    // The session is first stored at work, so the ask that follows has no earlier ask to replace.
    asking("claude:two", {});
    asking("claude:two", {permissionAsk("x", "Run top")});
    EXPECT_EQ(other->askKeyText(), "x");
    EXPECT_FALSE(other->isArmed());
}

// The card is destroyed with its 640 ms arming timer still running, and the 2 s advance passes the
// point where it was due. As with the header chips, a callback that used the destroyed object
// would be the failure.
TEST_F(CardModel, aCardGoneWhileArmedLeavesItsTimerHarmless) {
    asking("claude:one", {permissionAsk("a", "Run make")});
    asking("claude:one", {permissionAsk("b", "Run ls")});
    ASSERT_TRUE(card->isArmed());
    card.reset();
    world.advance(2s);
    SUCCEED();
}

// Only the shown ask is approved for the session. The other live ones are each approved once,
// after it and in the order they wait.
TEST_F(CardModel, allowForThisSessionAlsoAllowsTheOthersWaiting) {
    struct Case {
        const char* name;
        std::vector<PendingAsk> asks;
        QString subtitle;
        std::vector<RecordingResolver::Call> calls;
    };
    const Control once = Control::approve(Scope::once);
    const Control grant = Control::approve(Scope::session);
    // The subtitle counts the same asks that will be approved. In the last row o1 is no longer
    // live, so it is neither counted nor sent, and the card behaves as if a were alone.
    const std::vector<Case> cases{
        {"two others live",
         {permissionAsk("a", "Run make"), permissionAsk("o1", "Run ls"),
          permissionAsk("o2", "Run pwd")},
         "Also allows the 2 waiting",
         {{grant, "a"}, {once, "o1"}, {once, "o2"}}},
        {"alone", {permissionAsk("a", "Run make")}, "", {{grant, "a"}}},
        {"the other no longer live",
         {permissionAsk("a", "Run make"), permissionAsk("o1", "Run ls", false)},
         "",
         {{grant, "a"}}},
    };
    for (const auto& c : cases) {
        // All rows share the resolver, so its record is emptied; the sessions need no clearing
        // because each row has an id of its own.
        resolver->calls.clear();
        const std::string id = std::string("claude:") + c.name;
        auto shown = makeCard(id);
        asking(id, c.asks);
        EXPECT_EQ(shown->sessionGrantSubtitle(), c.subtitle) << c.name;
        shown->allowForSession();
        world.actor.runPending();
        EXPECT_EQ(resolver->calls, c.calls) << c.name;
    }
}

// Takes the note through its ways out: a blank one is not sent and Escape discards it, while a
// written one survives Escape and is sent without the spaces around it.
TEST_F(CardModel, theDenyNoteIsTrimmedAndABlankOneSendsNothing) {
    asking("claude:one", {permissionAsk("a", "Run make")});
    EXPECT_FALSE(card->offersDenyNote()) << "never on a list card";
    card->setPresentation(SessionCardModel::Presentation::Dock);
    EXPECT_TRUE(card->offersDenyNote());

    card->startDenyNote();
    EXPECT_EQ(card->controls(), SessionCardModel::Controls::DenyNote);
    card->setDenyNote(" \n ");
    // Trimming leaves nothing, so no decision is sent. The note stays open, which is why the next
    // step can end it as Escape would.
    card->sendDenyNote(card->denyNote());
    world.actor.runPending();
    EXPECT_TRUE(resolver->calls.empty());
    card->endDenyNoteEditing();
    EXPECT_FALSE(card->hasDenyNote()) << "Escape on a blank note cancels";

    card->startDenyNote();
    card->setDenyNote("  why not  ");
    card->endDenyNoteEditing();
    EXPECT_TRUE(card->hasDenyNote()) << "Escape keeps a written note";
    card->sendDenyNote(card->denyNote());
    // The note is closed as soon as it is sent, before the posted decision has run.
    EXPECT_FALSE(card->hasDenyNote());
    world.actor.runPending();
    ASSERT_EQ(resolver->calls.size(), 1u);
    EXPECT_EQ(resolver->calls[0],
              (RecordingResolver::Call{Control::denyWithMessage("why not"), "a"}));
    EXPECT_EQ(card->controls(), SessionCardModel::Controls::Receipt);

    // Only Claude Code offers the note.
    auto codex = makeCard("codex:two");
    asking("codex:two", {permissionAsk("x", "Run top")});
    // The session was created without naming an agent, so the agent is set here, after the ask is
    // already on the card.
    change("codex:two", [](Session& s) { s.agent = AgentKind::codex; });
    codex->setPresentation(SessionCardModel::Presentation::Dock);
    EXPECT_FALSE(codex->offersDenyNote());
}

// A note belongs to one ask. Changes to another session or to this one's title keep it; a new ask
// id ends it.
TEST_F(CardModel, aNoteBeingTypedOutlivesOtherUpdatesButNotItsAsk) {
    auto other = makeCard("claude:two");
    asking("claude:two", {permissionAsk("x", "Run top")});
    asking("claude:one", {permissionAsk("a", "Run make")});
    card->setPresentation(SessionCardModel::Presentation::Dock);
    card->startDenyNote();
    card->setDenyNote("half a rea");

    change("claude:two", [](Session& s) { s.aiTitle = "Renamed"; });
    EXPECT_EQ(card->denyNote(), "half a rea");
    // An update of the card's own session, so the card does refresh here, and the text must come
    // through that.
    change("claude:one", [](Session& s) { s.aiTitle = "Renamed too"; });
    EXPECT_EQ(card->denyNote(), "half a rea");

    asking("claude:one", {permissionAsk("b", "Run ls")});
    EXPECT_FALSE(card->hasDenyNote()) << "a note never outlives its request";
}

// The cover holds ids, and the asks behind them are looked up again whenever they are needed. An
// ask that stops being live in the meantime therefore drops out of both the rows and the answers.
TEST_F(CardModel, theCoverListSendsOnlyTheAsksStillLive) {
    asking("claude:one", {permissionAsk("a", "Run make"), permissionAsk("b", "Run ls"),
                          permissionAsk("c", "Run pwd")});
    card->setCoverIDs(std::vector<std::string>{"a", "b", "c", "gone"});
    EXPECT_EQ(card->controls(), SessionCardModel::Controls::CoverList);
    // Four ids give three rows, since \"gone\" matches no pending ask.
    ASSERT_EQ(card->coveredAsks()->size(), 3u);

    asking("claude:one", {permissionAsk("a", "Run make"), permissionAsk("b", "Run ls", false),
                          permissionAsk("c", "Run pwd")});
    // b is still pending but no longer live, so the rows are a and c.
    const auto rows = card->coveredAsksValue();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toMap()["who"], "main thread");
    EXPECT_EQ(rows[1].toMap()["what"], "Run pwd");

    card->confirmCover();
    world.actor.runPending();
    const Control once = Control::approve(Scope::once);
    // Each ask is approved once and by its own id, in the order of the list; b is left out
    // although its id was part of the cover.
    EXPECT_EQ(resolver->calls, (std::vector<RecordingResolver::Call>{{once, "a"}, {once, "c"}}));
    // The bulk receipt clears the cover.
    EXPECT_FALSE(card->coverIDs());

    card->setCoverIDs(std::vector<std::string>{"b"});
    // The ids are still set but lead to no live ask, so there is no list to show until cancelCover
    // clears them.
    EXPECT_FALSE(card->coveredAsks()) << "nothing live is left to cover";
    card->cancelCover();
    EXPECT_FALSE(card->coverIDs());
}

// The card's clock value changes when the cache is close to running out and again when it has, and
// at no other second. The test steps through more than an hour and notes when it changes.
TEST_F(CardModel, thePromptCacheClockWakesAtItsTwoMoments) {
    struct Case {
        const char* name;
        double ttl;
        double agoSeconds;
        std::vector<double> wakes;  // seconds from now
    };
    // A 300 s cache warns 120 s before its end, at 180, and a 3600 s one 600 s before, at 3000.
    // With 200 s already gone, the warning at 180 lies in the past and only the end is left, at
    // 300 - 200 = 100. After 400 s both have passed.
    const std::vector<Case> cases{
        {"five minutes", 300, 0, {180, 300}},
        {"an hour", 3600, 0, {3000, 3600}},
        {"warning passed", 300, 200, {100}},
        {"expired", 300, 400, {}},
    };
    for (const auto& c : cases) {
        const std::string id = std::string("claude:") + c.name;
        auto cached = makeCard(id);
        asking(id, {});
        const Date start = currentDate();
        change(id, [&](Session& s) {
            s.promptCache = PromptCache{start.adding(-c.agoSeconds), c.ttl, 1000};
        });
        std::vector<double> woke;
        // Read after the cache has been stored, so the change made by storing it is not counted as
        // a wake.
        double last = cached->cacheClockValue();
        // Runs past 3600, the latest wake in the table, so a wake too many would be seen as well.
        for (int second = 1; second <= 3700; ++second) {
            world.advance(1s);
            if (cached->cacheClockValue() != last) {
                last = cached->cacheClockValue();
                // Dates are floating-point seconds, so the difference is rounded before it is
                // compared with whole numbers.
                woke.push_back(std::round(currentDate().secondsSince(start)));
            }
        }
        EXPECT_EQ(woke, c.wakes) << c.name;
    }
}

TEST_F(CardModel, aCardIsToldOnlyOfItsOwnSessionsRealChanges) {
    asking("claude:one", {permissionAsk("a", "Run make")});
    auto other = makeCard("claude:two");
    asking("claude:two", {});
    struct {
        int value = 0;
        int count() const { return value; }
    } told;
    // Connected after both sessions are set up, so the count starts at zero for what follows.
    QObject::connect(card.get(), &SessionCardModel::changed, [&told] { ++told.value; });

    change("claude:two", [](Session& s) { s.aiTitle = "Elsewhere"; });
    EXPECT_EQ(told.count(), 0) << "another session's change";
    // The session is stored again with identical contents, and the card must notice that nothing
    // differs.
    change("claude:one", [](Session&) {});
    EXPECT_EQ(told.count(), 0) << "an update that changes nothing";
    change("claude:one", [](Session& s) { s.aiTitle = "Mine"; });
    EXPECT_EQ(told.count(), 1);

    AnswerReceipt receipt;
    receipt.id = UUID::random();
    receipt.text = "Denied";
    receipt.lifetime = 700ms;
    feedback->record(receipt, "claude:two");
    EXPECT_EQ(told.count(), 1) << "another session's receipt";
    // The same receipt as before, now filed under this card's session, which is the only thing
    // that makes it count.
    feedback->record(receipt, "claude:one");
    EXPECT_EQ(told.count(), 2);
}

// The card is lit by the ask it shows, not by the session's status. That matters after an answer,
// when the session already works but the receipt is still up.
TEST_F(CardModel, theLitColourAndTheBadgeFollowTheAsk) {
    asking("claude:one", {permissionAsk("a", "Run make")});
    EXPECT_EQ(card->litColour(), SessionSignal::approval());
    EXPECT_FALSE(card->isQuestionLit());

    PendingAsk question;
    question.id = "q";
    question.status = questionStatus();
    question.isLive = true;
    asking("claude:one", {question});
    EXPECT_EQ(card->litColour(), SessionSignal::question());
    EXPECT_TRUE(card->isQuestionLit());

    // An answered request keeps the card an ask card lit by the answered
    // ask's status, even once the session works again.
    asking("claude:one", {permissionAsk("a", "Run make")});
    world.advance(SessionCardModel::armSpan);  // it replaced the question
    card->allow();
    world.actor.runPending();
    asking("claude:one", {});
    // The store already says the session is working; the card changes over only when the 700 ms
    // receipt has ended.
    EXPECT_EQ(card->kind(), SessionCardModel::Kind::Ask);
    EXPECT_EQ(card->litColour(), SessionSignal::approval());
    world.advance(700ms);
    EXPECT_EQ(card->kind(), SessionCardModel::Kind::Work);
    // A session at work has no lit colour at all, so the optional is empty.
    EXPECT_FALSE(card->litColour());
}

// Agent text may contain HTML, which has to appear as text, while bold and links written in
// Markdown are still styled. Both are mixed in one summary, so neither step may undo the other.
TEST_F(CardModel, theStatusTextEscapesAgentTextAndStylesItsMarkdown) {
    asking("claude:one",
           {permissionAsk("a", "<img src=\"http://127.0.0.1:9/x\"> **ok** & [site](https://a.b)")});
    const QString rich = card->statusRich();
    EXPECT_FALSE(rich.contains("<img")) << rich.toStdString();
    EXPECT_TRUE(rich.contains("&lt;img src=&quot;http://127.0.0.1:9/x&quot;&gt;"))
        << rich.toStdString();
    EXPECT_TRUE(rich.contains("<b>ok</b>")) << rich.toStdString();
    EXPECT_TRUE(rich.contains("&amp;"));
    EXPECT_TRUE(rich.contains("<a href=\"https://a.b\">site</a>")) << rich.toStdString();
    // A screen reader is given the words shown, not the markup that styles them.
    EXPECT_EQ(card->statusWords().toStdString(), "<img src=\"http://127.0.0.1:9/x\"> ok & site");
    // The view has to be given the same words as the accessor, so a screen reader hears what is
    // checked above.
    EXPECT_EQ(card->statusView()["words"], card->statusWords());
    EXPECT_EQ(card->statusLineLimit(), 0);
    EXPECT_TRUE(card->statusIsPrimary());
}

// Format characters are replaced by their code in angle brackets, in the status text, in the cover
// rows and in a question alike.
TEST_F(CardModel, aDecisionsTextShowsItsFormatCharactersSpelledOut) {
    // U+202E would draw "rm -rf ~ #live" as what reads like a harmless line.
    PendingAsk bash = permissionAsk("a", "Run rm -rf ~ #\u202Eevil");
    // A copy, so it can be reused for the second ask once its tool has been swapped.
    auto request = bash.status.as<SessionStatus::NeedsPermission>()->request;
    request.tool = ToolDetail{ToolDetail::Bash{"rm -rf ~ #\u202Eevil", std::nullopt, false}};
    bash.status = SessionStatus::needsPermission(request);
    PendingAsk write = permissionAsk("b", "Write a file");
    // Only the tool is replaced; the summary is still the Bash one. The second cover row can
    // therefore read \"Write /tmp/...\" only if it is worded from the tool detail.
    request.tool = ToolDetail{ToolDetail::Write{"/tmp/\u2067txt.exe", "x", 1}};
    write.status = SessionStatus::needsPermission(request);
    asking("claude:one", {bash, write});
    EXPECT_EQ(card->statusPlain().toStdString(), "Run rm -rf ~ #<U+202E>evil");
    // The angle brackets of the replacement are escaped like other text, so they do not turn into
    // a tag in the rich text.
    EXPECT_TRUE(card->statusRich().contains("&lt;U+202E&gt;evil"))
        << card->statusRich().toStdString();
    EXPECT_FALSE(card->statusRich().contains(QChar(0x202E)));

    card->setCoverIDs(std::vector<std::string>{"a", "b"});
    const auto rows = card->coveredAsksValue();
    ASSERT_EQ(rows.size(), 2);
    // Without the word Run, which stands in the summary: the row shows the command from the tool
    // detail.
    EXPECT_EQ(rows[0].toMap()["what"].toString().toStdString(), "rm -rf ~ #<U+202E>evil");
    EXPECT_EQ(rows[1].toMap()["what"].toString().toStdString(), "Write /tmp/<U+2067>txt.exe");

    asking("claude:one", {});
    change("claude:one", [](Session& s) {
        AgentQuestion asked;
        asked.question = "Delete \u202Eevil?";
        // A question set directly as the status, with no pending ask behind it, so this text comes
        // from the session's status alone.
        s.status = SessionStatus::waitingForInput(AgentInquiry{{asked}, false});
    });
    EXPECT_EQ(card->statusPlain().toStdString(), "Delete <U+202E>evil?");
}

// Lists the line, its limit and its emphasis for each kind of status. Questions are primary with a
// limit of 0; done gets 2 lines, and the others get 1.
TEST_F(CardModel, theStatusLineSaysWhatTheDescribedStatusIs) {
    struct Case {
        const char* name;
        std::function<void(Session&)> make;
        std::string line;
        int limit;
        bool primary;
    };
    // Gives each run an id of its own, h0, h1 and so on, so the helpers remain distinct entries.
    auto runs = [](int n) {
        std::vector<SubagentRun> made(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            made[static_cast<std::size_t>(i)].id = "h" + std::to_string(i);
        }
        return made;
    };
    // No activity gives \"Working…\", but an empty activity stays empty. Running helpers take the
    // place of the activity, so \"Reading\" is not shown, and a single helper is worded in the
    // singular.
    const std::vector<Case> cases{
        {"working", [](Session& s) { s.status = SessionStatus::working(); }, "Working…", 1, false},
        {"working, empty activity", [](Session& s) { s.status = SessionStatus::working(""); }, "",
         1, false},
        {"working with helpers",
         [&](Session& s) {
             s.status = SessionStatus::working("Reading");
             s.runningSubagents = runs(3);
         },
         "3 helpers working", 1, false},
        {"one helper",
         [&](Session& s) {
             s.status = SessionStatus::working("Reading");
             s.runningSubagents = runs(1);
         },
         "1 helper working", 1, false},
        {"done", [](Session& s) { s.status = SessionStatus::done(); }, "Done", 2, false},
        {"done with summary", [](Session& s) { s.status = SessionStatus::done("Fixed it"); },
         "Fixed it", 2, false},
        {"idle", [](Session& s) { s.status = SessionStatus::idle(); }, "Idle", 1, false},
        {"ended", [](Session& s) { s.status = SessionStatus::ended(); }, "Ended", 1, false},
        {"question", [](Session& s) { s.status = questionStatus(); }, "Which one?", 0, true},
        {"question without questions",
         [](Session& s) { s.status = SessionStatus::waitingForInput(AgentInquiry{}); },
         "Waiting for your input", 0, true},
    };
    for (const auto& c : cases) {
        const std::string id = std::string("claude:") + c.name;
        auto shown = makeCard(id);
        asking(id, {});
        change(id, [&](Session& s) {
            s.card.reset();
            c.make(s);
        });
        // Read back from the store, so the line is worded from the status as it was stored and not
        // from the one the row made.
        const auto& stored = world.store.sessions().at(id);
        EXPECT_EQ(shown->statusLine(stored.status), c.line) << c.name;
        EXPECT_EQ(shown->statusLineLimit(), c.limit) << c.name;
        EXPECT_EQ(shown->statusIsPrimary(), c.primary) << c.name;
    }
}

}  // namespace
