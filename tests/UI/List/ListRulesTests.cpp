// The session list's rules without a window: order and held order, deck
// kinds, viewport and lanes, folded asks, empty states, footer geometry,
// hidden-session lines and the filter bar with its machine menu.
#include <gtest/gtest.h>

#include "Actions/Answers/AnswerFeedback.hpp"
#include "Core/Visibility/SilenceRuleStore.hpp"
#include "UI/Card/SessionSignal.hpp"
#include "UI/List/DeckRows.hpp"
#include "UI/List/FilterBar.hpp"
#include "UI/List/HiddenLines.hpp"
#include "UI/List/ListFooter.hpp"
#include "UI/List/ListOrder.hpp"
#include "UI/List/ListViewport.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/TempHome.hpp"
#include "tests/UI/List/ListFixtures.hpp"

using namespace brimlatch;
using namespace brimlatch::testing;

namespace {

// Reduces sessions to their ids in list order, so one comparison checks both which sessions are
// there and where they stand, and a failed check names them.
std::vector<std::string> ids(const std::vector<Session>& sessions) {
    std::vector<std::string> made;
    for (const auto& session : sessions) {
        made.push_back(session.id);
    }
    return made;
}

// The same for lists of pointers. Each pointer is followed without a null check, so the list must
// hold pointers to sessions that still exist.
std::vector<std::string> ids(const std::vector<const Session*>& sessions) {
    std::vector<std::string> made;
    for (const auto* session : sessions) {
        made.push_back(session->id);
    }
    return made;
}

using Ids = std::vector<std::string>;

}  // namespace

TEST(ListOrder, heldOrderPutsFreshSessionsFirstAndKeepsFirstPlaces) {
    const std::vector<Session> sessions{listSession("a", workingStatus()),
                                        listSession("b", workingStatus()),
                                        listSession("c", workingStatus())};
    // c is not in the held list, so it counts as fresh and leads. b appears twice there and its
    // first place counts, which puts it ahead of a: c, b, a.
    EXPECT_EQ(ids(HeldListOrder::apply(sessions, {"b", "a", "b"})), (Ids{"c", "b", "a"}));
    // A held id without a session is skipped. a and b are not held, so they lead in the order they
    // were given, and the held c follows.
    EXPECT_EQ(ids(HeldListOrder::apply(sessions, {"gone", "c"})), (Ids{"a", "b", "c"}));
    // Holding nothing leaves the given order as it is.
    EXPECT_EQ(ids(HeldListOrder::apply(sessions, {})), (Ids{"a", "b", "c"}));
}

TEST(ListOrder, pinnedSessionsComeFirstAndPassEveryFilter) {
    // The store's order: a (working), x is unknown, b (working), c (unread finish).
    const std::vector<Session> display{listSession("a", workingStatus()),
                                       listSession("c", doneStatus(), 1),
                                       listSession("b", workingStatus(), 2, "mini")};
    // The pins set their own order, b before a, against the display order. x matches no session
    // and leaves no gap, and the unpinned c follows the pins.
    ListOrder order{display, ListContent::list({"b", "x", "a"})};
    EXPECT_EQ(ids(order.sortedRows()), (Ids{"b", "a", "c"}));
    EXPECT_EQ(ids(order.rows()), (Ids{"b", "a", "c"}));

    // By themselves these filters would drop both pins: a and b are working, not unread, and b is
    // also on another machine. The rows stay the same because pins skip both checks, while c
    // passes as an unread finish with no machine set.
    order.filter = SessionFilter::unread;
    order.machine = MachineFilter::thisMac();
    EXPECT_EQ(ids(order.rows()), (Ids{"b", "a", "c"}));
    // The opening order holds ids rather than sessions, so it is compared without the helper. It
    // must match the visible rows.
    EXPECT_EQ(order.openingOrder(), (Ids{"b", "a", "c"}));

    // The counterpart without pins: a and b are working and drop out, so the unread filter leaves
    // c alone.
    ListOrder unpinned{display, ListContent::list(), SessionFilter::unread};
    EXPECT_EQ(ids(unpinned.rows()), (Ids{"c"}));
    // A machine differing only in case still matches.
    ListOrder onMini{display, ListContent::list(), SessionFilter::all,
                     MachineFilter::machine("MINI")};
    EXPECT_EQ(ids(onMini.rows()), (Ids{"b"}));
}

TEST(ListOrder, unreadFilterTakesAsksAndUnreadFinishesOnly) {
    const std::vector<Session> display{
        listSession("ask", permissionStatus()),     listSession("fail", failedStatus(), 1),
        listSession("work", workingStatus(), 2),    listSession("done", doneStatus(), 3),
        seen(listSession("read", doneStatus(), 4)), listSession("idle", SessionStatus::Idle{}, 5)};
    ListOrder order{display, ListContent::list(), SessionFilter::unread};
    // Working, idle and already read sessions drop out. The failure counts as an unread finish
    // like the done one, since neither has a time at which it was seen.
    EXPECT_EQ(ids(order.rows()), (Ids{"ask", "fail", "done"}));
    // Held ids stay visible though they no longer pass.
    order.heldOrder = Ids{"work", "done"};
    // work returns because it is held, although a working session fails the unread filter. ask and
    // fail are not held, so they lead, followed by the held ids in held order.
    EXPECT_EQ(ids(order.rows()), (Ids{"ask", "fail", "work", "done"}));
    EXPECT_EQ(sessionFilter("unread"), SessionFilter::unread);
    // A stored value must match exactly: a capital letter, a leading space or an empty string
    // falls back to showing all sessions, so a damaged setting cannot hide any.
    for (const auto* stored : {"Unread", "all", "", " unread"}) {
        EXPECT_EQ(sessionFilter(std::string(stored)), SessionFilter::all) << stored;
    }
    EXPECT_EQ(sessionFilter(std::nullopt), SessionFilter::all);
}

TEST(ListOrder, spotlightShowsItsFirstThreeCardsWithoutHolding) {
    const std::vector<Session> display{
        listSession("a", workingStatus()), listSession("b", workingStatus(), 1),
        listSession("c", workingStatus(), 2), listSession("d", workingStatus(), 3)};
    // Four cards are asked for in the reverse of the display order, and the unread filter is on
    // although all four sessions are working. The rows below therefore show that the spotlight's
    // own order decides and that the filter does not apply.
    ListOrder order{display, ListContent::spotlightOf({"d", "c", "b", "a"}), SessionFilter::unread};
    order.heldOrder = Ids{"a", "b", "c", "d"};
    ASSERT_TRUE(order.spotlight());
    // The first three ids of the spotlight are shown and a is cut off. The held order would have
    // put a first, so it has no say here.
    EXPECT_EQ(ids(order.rows()), (Ids{"d", "c", "b"}));

    // With no known session behind its ids the spotlight counts as absent, and the rows fall back
    // to the ordinary full list instead of an empty one.
    ListOrder gone{display, ListContent::spotlightOf({"x"})};
    EXPECT_FALSE(gone.spotlight());
    EXPECT_EQ(ids(gone.rows()), (Ids{"a", "b", "c", "d"}));
}

TEST(DeckRows, splitsLiveFromEarlierAndHeldFinishesKeepTheirPlace) {
    ManualMainActor actor;
    AnswerFeedback feedback;
    const std::vector<Session> sessions{
        listSession("ask", permissionStatus()), seen(listSession("read", doneStatus(), 1)),
        listSession("done", doneStatus(), 2), listSession("idle", SessionStatus::Idle{}, 3)};
    // Without a held set the state alone decides: the ask and the unread finish are live, the read
    // finish and the idle session are earlier. Both groups keep the order of the input.
    const DeckRows free(sessions, std::nullopt, feedback);
    EXPECT_EQ(ids(free.live), (Ids{"ask", "done"}));
    EXPECT_EQ(ids(free.earlier), (Ids{"read", "idle"}));
    // The 8 points separate the earlier group from the live rows above it. When there are no live
    // rows, as further down, the padding is 0.
    EXPECT_EQ(free.earlierTopPadding(), 8);

    // Both read and idle are held, but holding keeps just the finish live, in its old place
    // between ask and done. An idle session moves to the earlier group even when held.
    const DeckRows held(sessions, std::set<std::string>{"read", "idle"}, feedback);
    EXPECT_EQ(ids(held.live), (Ids{"ask", "read", "done"}));
    EXPECT_EQ(ids(held.earlier), (Ids{"idle"}));

    const DeckRows onlyEarlier({sessions[1], sessions[3]}, std::nullopt, feedback);
    EXPECT_TRUE(onlyEarlier.live.empty());
    EXPECT_EQ(onlyEarlier.earlierTopPadding(), 0);
    // The tile set is built from the same sessions without a held set, so it must name the same
    // ids as the live rows of the first case.
    EXPECT_EQ(liveTileSet(sessions, feedback), (std::set<std::string>{"ask", "done"}));
}

TEST(ListViewport, snapsToWholeRowsUnderTheCap) {
    // One measurement: the content's height, the most the viewport may take, the bottoms of the
    // rows, and the height expected from them.
    struct Case {
        double content;
        double cap;
        std::vector<double> ends;
        double height;
    } const cases[]{
        {0.5, 400, {}, 1},           {300, 400, {130, 260}, 300}, {900, 400, {130, 260, 390}, 390},
        {900, 400, {130, 330}, 400}, {900, 400, {420, 500}, 400}, {900, 400, {200, 340, 130}, 340},
    };
    // Content of 0.5 is raised to 1, and content that fits keeps its height. Otherwise the largest
    // row end under the cap wins, 390 of 400, even if the ends are unsorted, as with 340. A snap
    // that would give up too much is refused: 340 is taken but 330 is not, and the full cap of 400
    // is used. The cap also stands when the first end, 420, is already beyond it.
    for (const auto& c : cases) {
        EXPECT_EQ(ListViewport::height(c.content, c.cap, c.ends), c.height)
            << c.content << " under " << c.cap;
    }
}

TEST(ListViewport, roomCapAndLane) {
    // The room is the first number less the second, 300 - 250 = 50, and the third is the height
    // the content wants. Since 90 is more than 50, the list overflows and the lane shows.
    ListRoom small{300, 250, 90};
    EXPECT_EQ(small.room(), 50);
    EXPECT_TRUE(small.overflows());
    EXPECT_TRUE(small.laneShows());
    // The cap is larger than the 50 points of room, because it has a lower bound that keeps a list
    // usable in a very low panel.
    EXPECT_EQ(small.cap(), 80);
    // Content of exactly the room's 500 points still fits: overflowing starts above the room, not
    // at it, and the cap is then the whole room.
    ListRoom fits{600, 100, 500};
    EXPECT_FALSE(fits.overflows());
    EXPECT_EQ(fits.cap(), 500);
    // One point more overflows, and the cap drops by 38, from 500 to 462. In the check below the
    // last row ends at 210 + 220 + 14 = 444, which is under that cap, so the viewport snaps to
    // 444.
    ListRoom over{600, 100, 501};
    EXPECT_EQ(over.cap(), 462);
    // Row ends carry 14 points below each card.
    EXPECT_EQ(
        viewportHeight(over, {{"a", QRectF(0, 0, 100, 200)}, {"b", QRectF(0, 210, 100, 220)}}),
        444);
}

TEST(ListViewport, cardsShowingLessThanFortyPointsAreOutOfSight) {
    const ListViewport::Frames frames{{"above", QRectF(0, 0, 10, 139)},
                                      {"edge", QRectF(0, 100, 10, 40)},
                                      {"in", QRectF(0, 200, 10, 50)},
                                      {"bottom", QRectF(0, 459, 10, 50)},
                                      {"below", QRectF(0, 461, 10, 50)}};
    // The viewport runs from 100 to 500. "above" ends at 139 and shows 39 points, and "below"
    // starts at 461 and shows 39 as well, so both are out of sight. "edge" shows exactly 40 and
    // "bottom" 41, which is enough to count as seen.
    const auto [above, below] = ListViewport::outOfSight(frames, 100, 500);
    EXPECT_EQ(above, (Ids{"above"}));
    EXPECT_EQ(below, (Ids{"below"}));
}

TEST(OutOfSight, waitingSessionsLightThePillAndTheNearestIsTheTarget) {
    // Two waiting sessions stand between three working ones, so the first and the last waiting one
    // differ, and neither is at an end of the list.
    const std::vector<Session> mixed{
        listSession("w1", workingStatus()), listSession("q1", questionStatus()),
        listSession("w2", workingStatus()), listSession("p2", permissionStatus()),
        listSession("w3", workingStatus())};
    const auto above = OutOfSight::make(mixed, false);
    ASSERT_TRUE(above);
    // When anything waits, the count covers the waiting sessions alone, 2 of the 5, and the words
    // change from "more" to "waiting".
    EXPECT_EQ(above->count, 2);
    EXPECT_EQ(above->text(), "2 waiting above");
    // The colour is compared with that of q1, the first waiting session in the list, while the
    // target is p2. Colour and target are chosen separately.
    EXPECT_EQ(above->lit, signalColor(mixed[1]));
    // For cards above the viewport the nearest one is the last in the list, so p2 is the target.
    // Below the viewport it is the first, which gives q1.
    EXPECT_EQ(above->target, "p2");
    EXPECT_EQ(above->accessibilityLabel(), "2 waiting on you above, scroll to them");
    EXPECT_EQ(OutOfSight::make(mixed, true)->target, "q1");

    // Nothing waits here, so all three are counted, the pill has no lit colour, and the target is
    // simply the nearest card: w3, the last one above.
    const std::vector<Session> working{mixed[0], mixed[2], mixed[4]};
    const auto more = OutOfSight::make(working, false);
    ASSERT_TRUE(more);
    EXPECT_EQ(more->text(), "3 more above");
    EXPECT_FALSE(more->lit);
    EXPECT_EQ(more->target, "w3");
    EXPECT_EQ(OutOfSight::make(working, true)->accessibilityLabel(),
              "3 more sessions below, scroll to them");
    EXPECT_EQ(OutOfSight::make(working, true)->symbol(), "arrow.down");
    // With no card out of sight there is no pill at all, so a caller has to test the result before
    // using it.
    EXPECT_FALSE(OutOfSight::make({}, true));
}

TEST(ListViewport, threeAsksFoldAllButTheOpenOne) {
    ManualMainActor actor;
    AnswerFeedback feedback;
    std::vector<Session> asks{listSession("a", permissionStatus()),
                              listSession("b", questionStatus()),
                              listSession("w", workingStatus())};
    // Two asks and a working session fold nothing. Folding starts with the third ask, which is
    // added next.
    EXPECT_TRUE(foldedAsks(asks, std::nullopt, std::nullopt, feedback).empty());
    asks.push_back(listSession("c", permissionStatus()));
    // No ask is marked open, so the first one, a, stays unfolded and the other two fold. The
    // working session is never part of the set.
    EXPECT_EQ(foldedAsks(asks, std::nullopt, std::nullopt, feedback),
              (std::set<std::string>{"b", "c"}));
    // An ask that is open takes the unfolded place from the first one, so a folds now.
    EXPECT_EQ(foldedAsks(asks, std::nullopt, std::string("c"), feedback),
              (std::set<std::string>{"a", "b"}));
    // w is a known session but not an ask, so it cannot be the open ask, and the choice falls back
    // to a.
    EXPECT_EQ(foldedAsks(asks, std::nullopt, std::string("w"), feedback),
              (std::set<std::string>{"b", "c"}));
    // Two columns need both the flag and a scale below the limit: 1.2 still gives two, 1.25 gives
    // one, and without the flag even 1.0 gives one.
    EXPECT_EQ(deckColumns(true, 1.2), 2);
    EXPECT_EQ(deckColumns(true, 1.25), 1);
    EXPECT_EQ(deckColumns(false, 1.0), 1);
}

TEST(ListEmptyStates, nothingUnreadAndNoSessionsOnAMachine) {
    EXPECT_EQ(std::string(ListWords::noSessionsTitle), "No sessions running");
    EXPECT_EQ(ListWords::allHiddenTitle(1), "The only session is hidden");
    EXPECT_EQ(ListWords::allHiddenTitle(3), "Every session is hidden");

    const std::vector<Session> display{listSession("w", workingStatus()),
                                       seen(listSession("r", doneStatus(), 1)),
                                       listSession("i", SessionStatus::Idle{}, 2)};
    // None of the three is unread: one works, one was read and one is idle. The last two share a
    // count, which gives 1 and 2, and the link names the total of 3.
    const auto unread = NothingUnread::make(display, MachineFilter::all());
    EXPECT_EQ(unread.title, "Nothing unread");
    EXPECT_EQ(unread.detailText(), "1 working · 2 read or idle ·");
    EXPECT_EQ(unread.linkTitle, "Show all 3");
    EXPECT_TRUE(unread.linkShowsAllSessions);
    EXPECT_EQ(unread.icon, "checkmark.circle");
    // These sessions have no machine set, so they belong to this Mac. The machine has sessions,
    // and the title says that none of them is unread.
    EXPECT_EQ(NothingUnread::make(display, MachineFilter::thisMac()).title,
              "Nothing unread on this Mac");

    const std::vector<Session> elsewhere{listSession("a", workingStatus(), 0, "mini"),
                                         listSession("b", workingStatus(), 1, "mini")};
    // No session is on build-box, so the state speaks of the machine rather than of unread
    // sessions. It counts the two found elsewhere, and the link widens the machine choice instead
    // of the filter.
    const auto none = NothingUnread::make(elsewhere, MachineFilter::machine("build-box"));
    EXPECT_EQ(none.title, "No sessions on build-box");
    EXPECT_EQ(none.detailText(), "2 on other machines ·");
    EXPECT_EQ(none.linkTitle, "Show all machines");
    EXPECT_FALSE(none.linkShowsAllSessions);
    EXPECT_EQ(none.icon, "server.rack");
    EXPECT_EQ(NothingUnread::make({elsewhere[0]}, MachineFilter::thisMac()).detailText(),
              "1 on another machine ·");
}

TEST(ListFooter, gridColumnsReserveAndPopupGeometry) {
    // The widths lie on both sides of the steps. From 288 on, every further 56 points add a
    // column: 344 gives 5, 400 gives 6 and 456 gives 7. A width of 100 still gets 3 columns, and
    // 1000 gets no more than 7.
    for (const auto& [width, columns] : std::vector<std::pair<double, int>>{
             {100, 3}, {287, 3}, {288, 4}, {343, 4}, {344, 5}, {400, 6}, {456, 7}, {1000, 7}}) {
        EXPECT_EQ(gridColumns(width), columns) << width;
    }
    // Two rows of tiles at four columns: 56 × 2 + 2 + 10, and 12 more.
    EXPECT_EQ(companionReserve(7, 4), 136);

    // The layer is 400 wide and the anchor starts at y 50. The list would get 50 - 12 = 38 points
    // and is raised to the minimum of 72. The backdrop ends 4 points above the anchor and the
    // frame 6, hence 46 and 44. The shift is the space right of the anchor, 400 - 340 = 60.
    const auto low = PopupLayerGeometry::make(QRectF(300, 50, 40, 24), 400);
    EXPECT_EQ(low.listMaxHeight, 72);
    EXPECT_EQ(low.backdropHeight, 46);
    EXPECT_EQ(low.frameHeight, 44);
    EXPECT_EQ(low.trailingShift, 60);
    // With enough space above the anchor the minimum plays no part: 300 - 12 = 288.
    const auto high = PopupLayerGeometry::make(QRectF(0, 300, 40, 24), 400);
    EXPECT_EQ(high.listMaxHeight, 288);
    // An anchor at y 2 would give a backdrop of -2, which is held at 0.
    EXPECT_EQ(PopupLayerGeometry::make(QRectF(0, 2, 10, 10), 400).backdropHeight, 0);
}

TEST(ListFooter, notesAndTheFirstBrokenMachine) {
    // Any one of the four inputs is enough to show notes, so each is switched on alone after the
    // case with none.
    EXPECT_FALSE(hasFooterNotes(false, {}, false, false));
    EXPECT_TRUE(hasFooterNotes(true, {}, false, false));
    EXPECT_TRUE(hasFooterNotes(false, {}, true, false));
    EXPECT_TRUE(hasFooterNotes(false, {}, false, true));
    const std::vector<BrokenMachine> broken{{"mini", "mini needs your password"},
                                            {"box", "box is unreachable"}};
    EXPECT_TRUE(hasFooterNotes(false, broken, false, false));
    // The notice speaks of the first machine in the list, even when several are broken.
    EXPECT_EQ(remoteMachineNotice(broken), "mini needs your password");
    EXPECT_FALSE(remoteMachineNotice({}));
}

TEST(HiddenLines, rulesCountTheirSessionsInFirstSeenOrder) {
    ManualMainActor actor;
    TempFolder folder;
    SilenceRuleStore silence(folder / "silence-rules.json");
    SilenceRule ruleA;
    ruleA.id = UUID::random();
    ruleA.pattern = "/alpha";
    SilenceRule ruleB;
    ruleB.id = UUID::random();
    ruleB.pattern = "/beta";
    silence.add(ruleA);
    silence.add(ruleB);
    auto byHand = listSession("hand", workingStatus());
    // This session is hidden by hand and its folder matches neither pattern, so it must not add to
    // the count of any rule below.
    silence.hide(byHand, "hand");
    auto a1 = listSession("a1", workingStatus());
    // The fixture puts sessions under /work, which neither rule matches, so the folders are set
    // here to fall under the patterns.
    a1.cwd = "/alpha/one";
    auto b1 = listSession("b1", permissionStatus());
    b1.cwd = "/beta/one";
    auto a2 = listSession("a2", workingStatus());
    a2.cwd = "/alpha/two";
    // a1 comes first and brings /alpha to the front, b1 then adds /beta, and a2 raises /alpha to 2
    // without a new entry.
    const auto rules = HiddenRules::hiding({a1, byHand, b1, a2}, silence);
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].rule.pattern, "/alpha");
    EXPECT_EQ(rules[0].count, 2);
    EXPECT_EQ(rules[1].rule.pattern, "/beta");
    EXPECT_EQ(rules[1].count, 1);
    EXPECT_EQ(HiddenRules::buttonTitle(rules[0].rule), "Unhide all");
    EXPECT_EQ(HiddenRules::title(rules[1].rule),
              "Hidden: sessions in folders with \u201C/beta\u201D");

    EXPECT_EQ(HiddenSessionsLine::countText(4), "4 hidden");
    // The tally holds permissions, questions and failures in that order, as the fragments below
    // show. Here one permission adds the middle part of the text, and with an empty tally that
    // part is left out.
    EXPECT_EQ(HiddenSessionsLine::accessibilityText(4, {1, 0, 0}, false),
              "4 hidden sessions, 1 need you, press to show");
    EXPECT_EQ(HiddenSessionsLine::accessibilityText(1, {}, true), "1 hidden session, shown");
    const auto fragments = HiddenSessionsLine::fragments({1, 2, 1});
    ASSERT_EQ(fragments.size(), 3u);
    EXPECT_EQ(fragments[0].text(), "1 needs you");
    EXPECT_EQ(fragments[1].text(), "2 questions");
    EXPECT_EQ(fragments[1].color, SessionSignal::question());
    EXPECT_EQ(fragments[2].text(), "1 failed");
    // A count of zero makes no fragment, so the question is at index 0 here although it is second
    // in the tally. The word also follows the count, "question" for 1 and "questions" for 2.
    EXPECT_EQ(HiddenSessionsLine::fragments({0, 1, 0})[0].text(), "1 question");
    EXPECT_EQ(HiddenSessionsLine::eyeSymbol(false), "eye.slash");
    EXPECT_EQ(HiddenSessionsLine::chevronSymbol(true), "chevron.up");
}

TEST(HiddenLines, unhidingSwitchesAPresetOffAndDeletesTheUsersRule) {
    ManualMainActor actor;
    TempFolder folder;
    SilenceRuleStore silence(folder / "silence-rules.json");
    const auto preset = silence.presetRules().front();
    // The preset is switched on first, so that finding it off at the end is the work of unhiding
    // and not its starting state.
    silence.setEnabled(true, preset.id);
    SilenceRule own;
    own.id = UUID::random();
    own.pattern = "/alpha";
    silence.add(own);
    // The rule is read back from the store, so unhiding is given the rule as the store holds it.
    const auto added = silence.customRules().front();

    EXPECT_EQ(HiddenRules::buttonTitle(preset), "Turn off this filter");
    HiddenRules::unhide(silence, preset);
    HiddenRules::unhide(silence, added);
    const auto& rules = silence.rules();
    // The preset must still be among the rules, just switched off, whereas the user's own rule is
    // gone. It is looked up by id because its place in the list is not fixed here.
    const auto kept = std::find_if(rules.begin(), rules.end(),
                                   [&](const SilenceRule& rule) { return rule.id == preset.id; });
    ASSERT_NE(kept, rules.end());
    EXPECT_FALSE(kept->isEnabled);
    EXPECT_TRUE(silence.customRules().empty());

    // The note undoes a hand hide.
    const auto session = listSession("s", workingStatus());
    silence.hide(session, "s");
    // The test stops here if no hide was recorded, because the next line reads through the
    // optional.
    ASSERT_TRUE(silence.lastHide());
    EXPECT_EQ(undoHideText(*silence.lastHide()), "Hid \u201Cs\u201D");
    silence.undoLastHide();
    // Undoing has two effects: the session is visible again, and the record is cleared, so the
    // same hide cannot be undone twice.
    EXPECT_FALSE(silence.isSilenced(session));
    EXPECT_FALSE(silence.lastHide());
}

TEST(FilterBar, countsAndWhatCanBeMarkedRead) {
    const std::vector<Session> display{listSession("perm", permissionStatus()),
                                       listSession("mid", turnQuestion(false), 1),
                                       listSession("work", workingStatus(), 2, "mini")};
    // Both asks count as unread, but nothing can be marked read: a permission and a question in
    // the middle of a turn still need an answer.
    const FilterBarContent asking({}, display, std::nullopt);
    EXPECT_FALSE(asking.hasMenu());
    EXPECT_EQ(asking.scoped.size(), 3u);
    EXPECT_EQ(ids(asking.unread), (Ids{"perm", "mid"}));
    EXPECT_FALSE(asking.canMarkRead());
    EXPECT_EQ(FilterBarFit::variants(false).size(), 3u);

    // Adding any one of these makes marking possible: a finish, a failure, or a question that
    // closes its turn. The last differs from "mid" in that flag.
    for (const auto& markable :
         {listSession("done", doneStatus(), 3), listSession("fail", failedStatus(), 3),
          listSession("end", turnQuestion(true), 3)}) {
        auto more = display;
        more.push_back(markable);
        EXPECT_TRUE(FilterBarContent({}, more, std::nullopt).canMarkRead()) << markable.id;
    }
    auto withRead = display;
    withRead.push_back(seen(listSession("read", doneStatus(), 3)));
    EXPECT_FALSE(FilterBarContent({}, withRead, std::nullopt).canMarkRead());

    // Scoped to a machine, only its sessions count.
    auto spread = display;
    spread.push_back(listSession("far", doneStatus(), 4, "mini"));
    // The host "dev@mini", the session's machine "mini" and the stored "MINI" all have to meet as
    // one machine, so neither the user part nor the case may matter. Both sessions there are in
    // scope, and just the finish is unread.
    const FilterBarContent onMini({"dev@mini"}, spread, std::string("machine:MINI"));
    EXPECT_TRUE(onMini.hasMenu());
    EXPECT_EQ(FilterBarFit::variants(true).size(), 6u);
    EXPECT_EQ(ids(onMini.scoped), (Ids{"work", "far"}));
    EXPECT_EQ(ids(onMini.unread), (Ids{"far"}));
}

TEST(FilterBar, receiptWordsAndWidthChoice) {
    using T = FilterBarFit::Trailing;
    // The receipt loses words as the variant gets narrower, until no text is left. The tooltip
    // keeps the full wording.
    EXPECT_EQ(FilterBarWords::receiptText(3, T::words), "3 marked read");
    EXPECT_EQ(FilterBarWords::receiptText(3, T::shortWords), "3 read");
    EXPECT_FALSE(FilterBarWords::receiptText(3, T::least));
    EXPECT_EQ(FilterBarWords::receiptTooltip(3), "3 marked read");
    EXPECT_EQ(FilterBarWords::undoAccessibility(3), "Undo marking 3 read");
    EXPECT_EQ(FilterBarWords::segmentAccessibility("All", 3), "All, 3 sessions");
    EXPECT_EQ(FilterBarWords::segmentAccessibility("Unread", 1), "Unread, 1 session");
    // The widths run from widest to narrowest, and the result is the index of the first that fits:
    // 300 is too wide for 260, 250 fits, so 1. If none fits the last is used, and an exact fit
    // counts.
    EXPECT_EQ(FilterBarFit::choose({300, 250, 200}, 260), 1u);
    EXPECT_EQ(FilterBarFit::choose({300, 250, 200}, 100), 2u);
    EXPECT_EQ(FilterBarFit::choose({300, 250, 200}, 300), 0u);
}

TEST(MachineMenu, rowsTitlesAndTheirWidths) {
    const std::vector<Session> display{listSession("a", workingStatus(), 0, "mini")};
    // box comes from the list of hosts and mini from a session alone, and both get a row after the
    // two fixed ones, which makes four.
    const MachineFilterMenu menu({"box"}, display);
    std::vector<MachineFilter> chosen;
    const auto rows = MachineFilterControl::rows(
        menu, MachineFilter::machine("box"), [&](const MachineFilter& f) { chosen.push_back(f); });
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].id, "all");
    EXPECT_EQ(rows[0].title, "All machines");
    EXPECT_EQ(rows[1].id, "this-mac");
    EXPECT_EQ(rows[1].title, "This Mac");
    EXPECT_EQ(rows[2].id, "machine:box");
    EXPECT_TRUE(rows[2].isSelected);
    EXPECT_FALSE(rows[0].isSelected);
    EXPECT_EQ(rows[3].id, "machine:mini");
    // Choosing a row passes its filter to the callback given above, which writes to "chosen" by
    // reference. That vector therefore has to outlive the call.
    rows[3].choose();
    EXPECT_EQ(chosen, (std::vector<MachineFilter>{MachineFilter::machine("mini")}));
    // A stored value that resolves to all marks "All machines".
    const auto stale = MachineFilterControl::rows(menu, menu.resolve("machine:gone"), {});
    EXPECT_TRUE(stale[0].isSelected);

    using M = FilterBarFit::Machine;
    const auto all = MachineFilter::all();
    const auto mac = MachineFilter::thisMac();
    EXPECT_EQ(MachineFilterControl::title(M::full, all), "All machines");
    EXPECT_EQ(MachineFilterControl::title(M::shortTitle, all), "Machines");
    // In the cut variant the title is dropped while all machines are shown, but kept once one is
    // chosen, so an active restriction stays visible. The glyph variant has no title in either
    // case.
    EXPECT_FALSE(MachineFilterControl::title(M::cut, all));
    EXPECT_EQ(MachineFilterControl::title(M::cut, mac), "This Mac");
    EXPECT_FALSE(MachineFilterControl::title(M::glyph, mac));
    EXPECT_EQ(MachineFilterControl::titleWidth(M::cut)->floor, 40);
    EXPECT_EQ(MachineFilterControl::titleWidth(M::full)->floor, 120);
    EXPECT_FALSE(MachineFilterControl::titleWidth(M::glyph));
    EXPECT_EQ(MachineFilterControl::tooltip(all), "Show one machine's sessions");
    EXPECT_EQ(MachineFilterControl::tooltip(mac), "Showing sessions on this Mac");
    EXPECT_EQ(MachineFilterControl::tooltip(MachineFilter::machine("box")),
              "Showing sessions on box");
    EXPECT_EQ(MachineFilterControl::accessibilityLabel(mac), "Machine: This Mac");

    // The ideal width is the text's own width, at most the first number: 300 becomes 40 and 30
    // stays. The proposed width is the smallest of the space, the text and the second number,
    // giving 120, 90 and 60.
    const TitleWidth cut{40, 120};
    EXPECT_EQ(cut.ideal(300), 40);
    EXPECT_EQ(cut.ideal(30), 30);
    EXPECT_EQ(cut.proposed(500, 300, 300), 120);
    EXPECT_EQ(cut.proposed(90, 300, 90), 90);
    EXPECT_EQ(cut.proposed(500, 60, 60), 60);
}

TEST(MachineMenu, popupStaysEightPointsInsideThePanel) {
    // Near the right edge: moved left to end 8 points inside.
    auto right = MachineMenuGeometry::make(QRectF(380, 10, 60, 24), 460, 500, 160);
    // The list is 160 wide and the panel 460, so it may start at 460 - 8 - 160 = 292 at most, and
    // the button's 380 is pulled back to that.
    EXPECT_EQ(right.listX, 292);
    // The button ends at 10 + 24 = 34. The scrim starts 4 points below it and the list 6, and the
    // scrim covers the rest of the panel, 500 - 38 = 462.
    EXPECT_EQ(right.listY, 40);
    EXPECT_EQ(right.scrimTop, 38);
    EXPECT_EQ(right.scrimHeight, 462);
    // 14 points stay free below the list: 500 - 40 - 14 = 446. In the panel of 60 at the end the
    // same sum gives 6, which is raised to 72.
    EXPECT_EQ(right.maxHeight, 446);
    // At the left edge: starts 8 points inside.
    EXPECT_EQ(MachineMenuGeometry::make(QRectF(2, 10, 60, 24), 460, 500, 160).listX, 8);
    // Wider than the panel less 16: starts 8 inside the left edge.
    EXPECT_EQ(MachineMenuGeometry::make(QRectF(100, 10, 60, 24), 460, 500, 450).listX, 8);
    // Not measured yet: the right-hand limit is the panel's width less 8.
    EXPECT_EQ(MachineMenuGeometry::make(QRectF(440, 10, 20, 24), 460, 500, 0).listX, 440);
    // Too short a panel still gives 72 points.
    EXPECT_EQ(MachineMenuGeometry::make(QRectF(0, 10, 60, 24), 460, 60, 100).maxHeight, 72);
}
