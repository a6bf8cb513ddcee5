// The card kit's rules, one table per concern: a session's row state, tile
// kind and colours; the deck's kind while answers settle and tiles are held;
// the tile's fill and its layers; the deck's rows; the brands' styles; the
// waiting count, rings and diff texts; the clock's text and its one timer.
#include <gtest/gtest.h>
#include <QFont>

#include "Actions/Answers/AnswerFeedback.hpp"
#include "Core/Session/CardState.hpp"
#include "UI/Card/AgentIconStyle.hpp"
#include "UI/Card/CardKit.hpp"
#include "UI/Card/ClockText.hpp"
#include "UI/Card/ClockTicker.hpp"
#include "UI/Card/DeckPacking.hpp"
#include "UI/Card/RowState.hpp"
#include "UI/Card/TileKind.hpp"
#include "UI/Card/TileSurfaceLook.hpp"
#include "UI/Latch/Palette.hpp"
#include "UI/List/DeckRows.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/SessionFixtures.hpp"

using namespace brimlatch;
using latch::Palette;

namespace {

// One fixed moment for every session and read mark, so ages in the tests are exact offsets from it
// and do not depend on the real clock.
const Date now{800'000'000};

// All sessions made here share one id. The deck test relies on that: its held set names this id,
// and its receipts are recorded under it.
Session session(SessionStatus status) {
    Session made;
    made.id = "claude:s";
    made.cwd = "/work/s";
    made.status = std::move(status);
    made.updatedAt = now;
    return made;
}

// Marks a session as read in the place its status uses. A failure is read through the card state,
// under that failure's own key; any other status is read through the time its finish was seen.
Session read(Session made) {
    if (const auto* failed = made.status.as<SessionStatus::Failed>()) {
        CardState card(made);
        card.readFailure = CardState::ReadFailure{failed->failure.key(), now};
        made.card = card;
    } else {
        made.doneSeenAt = now;
    }
    return made;
}

// The box has exactly one action, either a reply or one that opens the app. With both flags false
// it neither asks nor offers a reply, which is the case that must not turn a finish into a
// question.
Session withBox(Session made, bool ask, bool reply) {
    NextStepBox box;
    box.recap = "Shipped";
    if (ask) {
        box.ask = "Tag it?";
    }
    box.actions.push_back(reply ? NextStepBox::Action::reply("Tag", "Tag it")
                                : NextStepBox::Action::app("create_pr"));
    made.nextStep = box;
    return made;
}

// The session's own status is left as it was, so only the pending ask can change how its tile is
// sorted.
Session quietlyAsking(Session made) {
    PendingAsk ask;
    ask.id = "r1";
    ask.status = brimlatch::testing::permissionStatus();
    ask.mayNoLongerAsk = true;
    made.pendingAsks = std::vector<PendingAsk>{ask};
    return made;
}

// An empty list makes a prompt without requests, which is a case of its own in the table below.
SessionStatus host(std::vector<std::string> methods) {
    HostPrompt prompt;
    prompt.hostName = "Codex";
    for (auto& method : methods) {
        HostRequest request;
        // The size is read before the request is added, so the ids run h0, h1 and so on.
        request.id = "h" + std::to_string(prompt.requests.size());
        request.method = std::move(method);
        prompt.requests.push_back(std::move(request));
    }
    return SessionStatus::waitingInHost(std::move(prompt));
}

TEST(CardStateKit, rowStateTileKindAndColourOfEachSession) {
    const QColor grey = QColor::fromRgb(152, 152, 157);
    struct Case {
        const char* name;
        Session session;
        RowState state;
        TileKind kind;
        QColor colour;
    };
    // The box counts only while the finish is unread: the same asking box gives a question when
    // unread and a plain read finish once seen. The quiet ask moves the tile among the asks
    // although the row still says working.
    const Case cases[] = {
        {"permission", session(brimlatch::testing::permissionStatus()), RowState::needsYou,
         TileKind::ask, Palette::amber()},
        {"question", session(brimlatch::testing::questionStatus()), RowState::question,
         TileKind::ask, Palette::iris()},
        {"host, no request", session(host({})), RowState::needsYou, TileKind::ask,
         Palette::amber()},
        {"host, unknown method", session(host({"item/whatever"})), RowState::needsYou,
         TileKind::ask, Palette::amber()},
        {"host, user input", session(host({"item/tool/requestUserInput"})), RowState::question,
         TileKind::ask, Palette::iris()},
        {"working", session(SessionStatus::working()), RowState::working, TileKind::work,
         Palette::azure()},
        {"working, quiet ask", quietlyAsking(session(SessionStatus::working())), RowState::working,
         TileKind::ask, Palette::azure()},
        {"failed", session(SessionStatus::failed({})), RowState::failed, TileKind::failed,
         Palette::red()},
        {"failed, read", read(session(SessionStatus::failed({}))), RowState::failed,
         TileKind::earlier, Palette::red()},
        {"done", session(SessionStatus::done()), RowState::doneUnread, TileKind::done,
         Palette::green()},
        {"done, box asks", withBox(session(SessionStatus::done()), true, false), RowState::question,
         TileKind::ask, Palette::iris()},
        {"done, box offers replies", withBox(session(SessionStatus::done()), false, true),
         RowState::question, TileKind::ask, Palette::iris()},
        {"done, box only opens the app", withBox(session(SessionStatus::done()), false, false),
         RowState::doneUnread, TileKind::done, Palette::green()},
        {"done, read, box still asks", read(withBox(session(SessionStatus::done()), true, false)),
         RowState::doneRead, TileKind::earlier, grey},
        {"idle", session(SessionStatus::idle()), RowState::idle, TileKind::earlier, grey},
        {"ended", session(SessionStatus::ended()), RowState::idle, TileKind::earlier, grey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rowState(c.session), c.state);
        EXPECT_EQ(tileKind(c.session), c.kind);
        // The colour is taken from the row state and not from the tile kind, which is why a read
        // failure stays red although its tile has moved to the earlier ones.
        EXPECT_EQ(colour(rowState(c.session)), c.colour);
    }
}

TEST(CardStateKit, deckKindAndFillFollowReceiptsAndHeldTiles) {
    // Receipts expire on this actor's time. It is declared before the feedback, so the feedback is
    // destroyed first.
    brimlatch::testing::ManualMainActor actor;
    AnswerFeedback feedback;
    AnswerReceipt receipt;
    receipt.text = "Allowed";
    receipt.lifetime = std::chrono::milliseconds(700);
    // The receipt carries the ask it answered; the copy below drops it. That difference alone
    // decides whether a session that is working again keeps its ask tile.
    receipt.ask = PendingAsk{};
    AnswerReceipt bulk = receipt;
    bulk.ask.reset();
    const std::set<std::string> held{"claude:s"};

    struct Case {
        const char* name;
        Session session;
        std::optional<AnswerReceipt> receipt;
        // An absent set means that nothing is held. The cases that hold tiles pass the set with
        // the shared session id.
        std::optional<std::set<std::string>> holding;
        TileKind kind;
        QColor fill;
    };
    // Holding keeps a read finish or failure in its former kind but on the plain tile, so it stays
    // in place without its colour. An idle session has no such kind to keep, and holding it
    // changes nothing.
    const Case cases[] = {
        {"working, answer receipt with its ask", session(SessionStatus::working()), receipt,
         std::nullopt, TileKind::ask, Palette::amber()},
        {"working, receipt without an ask", session(SessionStatus::working()), bulk, std::nullopt,
         TileKind::work, Palette::tile()},
        {"question keeps its colour", session(brimlatch::testing::questionStatus()), std::nullopt,
         std::nullopt, TileKind::ask, Palette::iris()},
        {"earlier, not held", read(session(SessionStatus::done())), std::nullopt, std::nullopt,
         TileKind::earlier, Qt::transparent},
        {"read finish, held", read(session(SessionStatus::done())), std::nullopt, held,
         TileKind::done, Palette::tile()},
        {"read failure, held", read(session(SessionStatus::failed({}))), std::nullopt, held,
         TileKind::failed, Palette::tile()},
        {"idle, held", session(SessionStatus::idle()), std::nullopt, held, TileKind::earlier,
         Qt::transparent},
        {"unread finish", session(SessionStatus::done()), std::nullopt, std::nullopt,
         TileKind::done, Palette::green()},
        {"unread finish whose box asks", withBox(session(SessionStatus::done()), true, false),
         std::nullopt, std::nullopt, TileKind::ask, Palette::iris()},
        {"unread failure", session(SessionStatus::failed({})), std::nullopt, std::nullopt,
         TileKind::failed, Palette::red()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.receipt) {
            feedback.record(*c.receipt, c.session.id);
        }
        // The session itself is still working in the receipt cases, so the kind can only come from
        // what the feedback holds at this moment.
        const TileKind kind = DeckRows::kind(c.session, c.holding, feedback);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(TileSurfaceLook::fill(c.session, kind), c.fill);
        actor.advance(std::chrono::seconds(2));  // the receipt expires
        // Every case uses the same session id. If the 700 ms receipt were still there after two
        // seconds, it would change the kind of the cases that follow.
        ASSERT_FALSE(feedback.receipt(c.session.id));
    }
    // The light is asked for with the done kind on purpose: the box that asks still makes it iris,
    // while a finish already read gets no light at all.
    EXPECT_EQ(TileSurfaceLook::finishLight(withBox(session(SessionStatus::done()), true, false),
                                           TileKind::done),
              Palette::iris());
    EXPECT_FALSE(
        TileSurfaceLook::finishLight(read(session(SessionStatus::done())), TileKind::done));
}

TEST(CardStateKit, tileLayersOfEachRendition) {
    using TileSurfaceLook::Finish;
    const QColor tile = Palette::tile();
    const QColor green = Palette::green();
    const QColor whiteish = QColor::fromRgbF(0.95f, 0.95f, 0.9f);

    // The second argument is how far the hover has come and the third returns as the edge's
    // opacity: 1 here, and 0 for the green tile below.
    const auto solidPlain = TileSurfaceLook::layers(tile, 0, 1, Finish::solid, false);
    EXPECT_EQ(solidPlain.shadowOpacity, 0);
    EXPECT_FALSE(solidPlain.smokeShown || solidPlain.sheenShown || solidPlain.topRimShown);
    EXPECT_EQ(solidPlain.edgeOpacity, 1);
    EXPECT_EQ(TileSurfaceLook::layers(green, 0, 0, Finish::solid, false).edgeOpacity, 0);

    const auto smokedColoured = TileSurfaceLook::layers(green, 0, 0, Finish::smoked, false);
    EXPECT_FALSE(smokedColoured.smokeShown);
    EXPECT_NEAR(smokedColoured.base.alphaF(), 0.94, 0.01);
    // Compared without alpha, since rgb() reports an opaque colour. The smoked finish may thin a
    // coloured tile to 0.94 but must keep its hue.
    EXPECT_EQ(smokedColoured.base.rgb(), green.rgb());
    EXPECT_EQ(smokedColoured.shadowOpacity, 0.26);
    const auto smokedPlain = TileSurfaceLook::layers(tile, 0, 1, Finish::smoked, false);
    EXPECT_TRUE(smokedPlain.smokeShown);
    // On a plain tile the smoke takes the place of the base, which therefore becomes fully
    // transparent; a coloured tile keeps its base and gets no smoke.
    EXPECT_EQ(smokedPlain.base.alpha(), 0);
    EXPECT_EQ(smokedPlain.shadowOpacity, 0.22);
    EXPECT_NEAR(TileSurfaceLook::layers(Palette::tileDim(), 0, 1, Finish::smoked, true)
                    .smokeBottom.alphaF(),
                0.86, 0.01);

    // The hover wash is 2.4 times as strong on a white-ish opaque tile.
    EXPECT_DOUBLE_EQ(TileSurfaceLook::layers(whiteish, 1, 0, Finish::solid, false).liftOpacity,
                     2.4);
    // The reference for the stronger wash above: at full hover an ordinary tile is lifted by
    // exactly 1.
    EXPECT_DOUBLE_EQ(TileSurfaceLook::layers(tile, 1, 1, Finish::solid, false).liftOpacity, 1);

    EXPECT_DOUBLE_EQ(TileSurfaceLook::topRimFade(10), 1);
    EXPECT_DOUBLE_EQ(TileSurfaceLook::topRimFade(180), 0.1);
    // A value below 1 must still give 1, so the fade has a ceiling and does not grow as its
    // argument shrinks.
    EXPECT_DOUBLE_EQ(TileSurfaceLook::topRimFade(0.5), 1);
    // Transparent is the fill of the earlier tiles, so it has to count as plain along with the dim
    // tile.
    EXPECT_TRUE(TileSurfaceLook::isPlain(Qt::transparent));
    EXPECT_TRUE(TileSurfaceLook::isPlain(Palette::tileDim()));
    EXPECT_FALSE(TileSurfaceLook::isPlain(green));
}

TEST(CardStateKit, deckPacksHalfTilesInPairs) {
    using DeckPacking::TileSpan;
    const auto half = TileSpan::half;
    const auto full = TileSpan::full;
    struct Case {
        const char* name;
        std::vector<TileSpan> spans;
        int columns;
        std::vector<std::vector<int>> rows;
    };
    // A half tile takes the next half as its partner even across a full one. In the fourth case 0
    // and 1 pair up, 2 finds 4, and the full tile 3 passed over on the way gets the row after
    // them.
    const Case cases[] = {
        {"half, full, half", {half, full, half}, 2, {{0, 2}, {1}}},
        {"a lone half", {half}, 2, {{0}}},
        {"one column", {half, full, half}, 1, {{0}, {1}, {2}}},
        {"pairs in order", {half, half, half, full, half}, 2, {{0, 1}, {2, 4}, {3}}},
        {"none", {}, 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<int>> rows;
        // The rows hold positions in the input and not tiles, so the expected lists read as the
        // order in which the spans were given.
        for (const auto& row : DeckPacking::rows(c.spans, c.columns)) {
            rows.push_back(row.indices);
        }
        EXPECT_EQ(rows, c.rows);
    }
    EXPECT_EQ(DeckPacking::halfWidth(410, 10), 200);
    // Half the width left after the gap: (410 - 10) / 2 = 200 above. Here (4 - 10) / 2 would be
    // negative, and the width stops at 0.
    EXPECT_EQ(DeckPacking::halfWidth(4, 10), 0);
}

TEST(CardStateKit, brandsTakeTheirImageAndTint) {
    struct Case {
        QString brand;
        QString asset;
        QColor tint;
    };
    // A brand is matched as a whole name. Text with markup or a path in it is simply unknown and
    // gets the grey mark, so it does not find its way into the asset's name.
    const Case cases[] = {
        {"claude", "brand-claude", QColor::fromRgbF(0.851f, 0.467f, 0.341f)},
        {"codex", "brand-codex", Qt::white},
        {"gemini", "brand-gemini", QColor::fromRgbF(0.192f, 0.525f, 1.0f)},
        {"qwen", "brand-qwen", QColor::fromRgbF(0.435f, 0.412f, 0.969f)},
        {"", "brand-unknown", QColor::fromRgbF(0.62f, 0.62f, 0.62f)},
        {"<b>claude</b>", "brand-unknown", QColor::fromRgbF(0.62f, 0.62f, 0.62f)},
        {"../../etc/passwd", "brand-unknown", QColor::fromRgbF(0.62f, 0.62f, 0.62f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.brand.toStdString());
        const auto style = AgentIconStyle::named(c.brand);
        EXPECT_EQ(style.asset, c.asset);
        EXPECT_EQ(style.tint, c.tint);
    }
    // Every brand has an image of its own, all distinct, and the unknown mark.
    QSet<QString> images;
    for (const auto brand :
         {AgentBrand::claude, AgentBrand::codex, AgentBrand::cursor, AgentBrand::gemini,
          AgentBrand::qwen, AgentBrand::opencode, AgentBrand::pi}) {
        const auto image = BrandArt::shipped(AgentIconStyle::of(brand).asset);
        ASSERT_TRUE(image);
        images.insert(*image);
    }
    // A set drops duplicates, so two of the seven brands sharing an image would leave fewer than
    // seven entries.
    EXPECT_EQ(images.size(), 7);
    EXPECT_TRUE(BrandArt::shipped("brand-unknown"));
    EXPECT_FALSE(BrandArt::shipped("brand-nobody"));
}

TEST(CardStateKit, waitingCountRingsAndDiffTexts) {
    struct Count {
        int count;
        bool symbol;
        QString text;
        double width;
    };
    // Nine is the last count shown as a number; 10 and 137 both read 9+. The symbol widens the
    // badge, from 19 to 29 for one digit and from 25 to 36 for the longer text.
    const Count counts[] = {
        {9, false, "9", 19},   {9, true, "9", 29},  {10, false, "9+", 25},
        {137, true, "9+", 36}, {0, false, "0", 19},
    };
    for (const auto& c : counts) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(CardKit::waitingText(c.count), c.text);
        EXPECT_EQ(CardKit::waitingWidth(c.count, c.symbol), c.width);
    }
    // The spoken label gives the full count, although the badge would show only 9+.
    EXPECT_EQ(CardKit::waitingLabel(137), "137 waiting on you");
    EXPECT_EQ(CardKit::waitingColour(3), Palette::amber());
    EXPECT_EQ(CardKit::waitingInk(3), Palette::amberInk());
    EXPECT_EQ(CardKit::waitingSymbol(3), "hand.raised.fill");
    EXPECT_EQ(CardKit::waitingSymbol(1), "xmark");

    // An unknown share is drawn as a half. Known ones are kept between 0.12 and 0.88, so 0.05 is
    // raised and 1 is lowered, and the glyph looks neither empty nor full.
    EXPECT_EQ(CardKit::glyphFraction(std::nullopt), 0.5);
    EXPECT_EQ(CardKit::glyphFraction(0.05), 0.12);
    EXPECT_EQ(CardKit::glyphFraction(1), 0.88);
    EXPECT_EQ(CardKit::planFraction(0.01), 0.04);
    EXPECT_DOUBLE_EQ(CardKit::planLineWidth(20), 2.5);
    // The line does not grow in proportion to the size: from 20 to 40 it goes from 2.5 to 3.48 and
    // not to 5.
    EXPECT_NEAR(CardKit::planLineWidth(40), 3.48, 1e-9);
    EXPECT_DOUBLE_EQ(CardKit::ringLineWidth(8), 1.5);
    EXPECT_DOUBLE_EQ(CardKit::ringLineWidth(20), 2.6);

    // Edges: coloured for states that want the user, none for working or read.
    EXPECT_EQ(CardKit::edgeColour(int(RowState::working)).alpha(), 0);
    EXPECT_EQ(CardKit::edgeColour(int(RowState::doneRead)).alpha(), 0);
    EXPECT_NEAR(CardKit::edgeColour(int(RowState::doneUnread)).alphaF(), 0.5, 0.01);
    EXPECT_NEAR(CardKit::edgeColour(int(RowState::needsYou)).alphaF(), 0.7, 0.01);

    EXPECT_EQ(CardKit::diffAdded(12), "+12");
    // A zero count of removed lines gives no text here, while the tooltip and the spoken label
    // below still write the zero.
    EXPECT_EQ(CardKit::diffRemoved(0), "");
    EXPECT_EQ(CardKit::diffFiles(1), "in 1 file");
    EXPECT_EQ(CardKit::diffFiles(3), "in 3 files");
    // Each file is shown by the last part of its path, one to a line. The minus is the typographic
    // sign and not a hyphen, hence the UTF-8 literal.
    EXPECT_EQ(CardKit::diffTooltip({{"/w/notes.txt", 12, 0}, {"a/b.cpp", 1, 3}}),
              QString::fromUtf8("notes.txt  +12 −0\nb.cpp  +1 −3"));
    EXPECT_EQ(CardKit::diffLabel(12, 0, 1), "12 lines added, 0 removed, in 1 file");
}

TEST(CardStateKit, stateChipShowsBadgeWordOrPlainWords) {
    struct Case {
        const char* name;
        Session session;
        StateChipContent::Style style;
        QString text;
    };
    Session idle = session(SessionStatus::idle());
    // Thirty seconds is below the first whole minute, so the chip shows no age; 180 seconds below
    // gives exactly 3 minutes.
    idle.updatedAt = now.adding(-30);
    Session doneRead = read(session(SessionStatus::done()));
    doneRead.updatedAt = now.adding(-180);
    const Case cases[] = {
        {"needs you", session(brimlatch::testing::permissionStatus()),
         StateChipContent::Style::badge, "Needs you"},
        {"question", session(brimlatch::testing::questionStatus()), StateChipContent::Style::badge,
         "Question"},
        {"working", session(SessionStatus::working()), StateChipContent::Style::word, "Working"},
        {"finish still asks", withBox(session(SessionStatus::done()), true, false),
         StateChipContent::Style::badge, "Question"},
        {"idle under a minute", idle, StateChipContent::Style::plain, "Idle"},
        {"read finish", doneRead, StateChipContent::Style::plain,
         QString::fromUtf8("Done · 3 min ago")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The moment is passed in, so the ages count from the fixed date and not from when the
        // test runs.
        const auto chip = StateChipContent::of(c.session, now);
        EXPECT_EQ(chip.style, c.style);
        EXPECT_EQ(chip.text, c.text);
    }
}

TEST(CardStateKit, clockTextCountsWholeSeconds) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Fractions are dropped and not rounded, so 59.9 stays 0:59. 3847 is 3600 + 4 * 60 + 7, and
    // the minutes get a leading zero only once there are hours. Negative values and NaN read as
    // zero, and hours are not cut at two digits.
    const Case cases[] = {
        {59.9, "0:59"},        {247, "4:07"}, {3600, "1:00:00"},
        {3847, "1:04:07"},     {-5, "0:00"},  {std::numeric_limits<double>::quiet_NaN(), "0:00"},
        {360000, "100:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(ClockText::format(c.seconds), c.text);
    }
    const QFont font(QStringLiteral("Inter"), 20);
    // Only the order of the widths is checked, since the exact ones depend on the font the machine
    // finds.
    EXPECT_GE(ClockText::width("88:88:88", font), ClockText::width("1:00:00", font));
}

// Keeps the moments it is given, so the test can compare what two clocks were told and when.
struct CountingClock : ClockTicker::Clock {
    std::vector<ClockTicker::WallTime> ticks;
    void tick(ClockTicker::WallTime moment) override { ticks.push_back(moment); }
};

TEST(CardStateKit, clocksShareOneTimerOnTheWholeSecond) {
    using namespace std::chrono;
    brimlatch::testing::ManualMainActor actor;
    // The wall clock starts 300 ms past a whole second, so the first tick is due 700 ms later and
    // not a full second after the start.
    actor.setWallNow(system_clock::time_point(seconds(1'000'000)) + milliseconds(300));
    ClockTicker ticker(&actor.asMainActor());
    CountingClock first;
    CountingClock second;
    ticker.add(first);
    ticker.startIfNeeded();
    ticker.add(second);
    // The second start finds the timer already running. Were another one started, each clock would
    // be ticked twice at the next second.
    ticker.startIfNeeded();
    EXPECT_TRUE(ticker.isRunning());

    // One millisecond short of the whole second nothing may have ticked; the next millisecond
    // brings both clocks their tick.
    actor.advance(milliseconds(699));
    EXPECT_TRUE(first.ticks.empty());
    actor.advance(milliseconds(1));
    ASSERT_EQ(first.ticks.size(), 1u);
    // The very same moment goes to both, so two clocks on screen change together.
    ASSERT_EQ(second.ticks, first.ticks);
    EXPECT_EQ(first.ticks[0].time_since_epoch() % seconds(1), milliseconds(0));
    actor.advance(seconds(1));
    EXPECT_EQ(second.ticks.size(), 2u);

    // The timer runs as long as one clock is left, and removing the last one stops it. Both are
    // removed before they go out of scope.
    ticker.remove(first);
    EXPECT_TRUE(ticker.isRunning());
    ticker.remove(second);
    EXPECT_FALSE(ticker.isRunning());
    actor.advance(seconds(3));
    // Three more seconds add nothing: the count stays at the two ticks from before the removal.
    EXPECT_EQ(second.ticks.size(), 2u);
}

}  // namespace
