/*
 * Checks the halo that announces session events around the bar, as contents and as geometry.
 * Events are gathered into a BarAnnouncement, which together with the bar's geometry makes a
 * BarHaloArt whose sizes, texts and images are read directly. The layout tests cover the colour
 * and symbol of each kind. The slot tests work on agent groups and plain numbers, from which they
 * derive the pills, the gap and the size of the halo. Texts are measured with the font of the art
 * itself, so the paging checks do not depend on which font is installed.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>

#include "Core/Store/AgentGrouping.hpp"
#include "UI/Halo/BarHaloArt.hpp"
#include "UI/Latch/Palette.hpp"
#include "UI/Notch/BarHaloSlot.hpp"

using namespace brimlatch;
using namespace brimlatch::halo;

namespace {

NotchGeometry bar(double height, double gap = 200) {
    return {true, gap, height, 257, 944};
}

BarAnnouncementEvent event(BarAnnouncementKind kind, std::string folder,
                           std::optional<std::string> line = std::nullopt,
                           std::optional<AgentBrand> brand = AgentBrand::claude) {
    BarAnnouncementEvent made;
    // Built from the folder before it is moved from below. Events with different folders thereby
    // get different session ids.
    made.sessionID = "s-" + folder;
    made.kind = kind;
    made.brand = brand;
    made.folder = std::move(folder);
    made.line = std::move(line);
    return made;
}

// Uses the font the art sets its line in, so widths measured here can be compared with the room
// the pages get.
double widthOf(const QString& text) {
    return QFontMetricsF(BarHaloArt::lineFont()).horizontalAdvance(text);
}

}  // namespace

TEST(BarHaloArt, aShortBarDrawsTheCompactSizes) {
    struct Case {
        double barHeight;
        double icon, symbol, word, folder;
    };
    for (const auto& c : {Case{32, 18, 13, 13.5, 12.5}, Case{24, 15, 11, 12, 11.5}}) {
        // The 2 is the number of image pixels per point, and the last argument turns on reduced
        // motion.
        const BarHaloArt art(BarAnnouncement({event(BarAnnouncementKind::ask, "brim")}),
                             bar(c.barHeight), 2, false);
        EXPECT_EQ(art.leftParts.iconSize, c.icon) << c.barHeight;
        EXPECT_EQ(art.leftParts.symbolSize, c.symbol) << c.barHeight;
        EXPECT_EQ(art.leftParts.wordSize, c.word) << c.barHeight;
        EXPECT_EQ(art.folderSize, c.folder) << c.barHeight;
        EXPECT_TRUE(art.leftParts.icon.has_value());
        EXPECT_EQ(art.leftParts.word, "Needs you");
        EXPECT_EQ(art.leftParts.symbol, "hand.raised.fill");
        EXPECT_FALSE(art.left.isNull());
        EXPECT_FALSE(art.right.isNull());
    }
}

TEST(BarHaloArt, severalEventsCountAndJoinTheirFoldersWithoutALine) {
    const BarAnnouncement two({event(BarAnnouncementKind::done, "alpha", "finished the tests"),
                               event(BarAnnouncementKind::done, "beta", "pushed")});
    // Both events carry a line and the same brand, yet the art for more than one event shows
    // neither line nor icon. Only the count and the folder names are left.
    const BarHaloArt art(two, bar(32), 2, false);
    EXPECT_EQ(art.leftParts.word, "2 new");
    EXPECT_EQ(art.folder, "alpha, beta");
    EXPECT_FALSE(art.leftParts.icon.has_value());
    EXPECT_TRUE(art.lineImages.empty());
    EXPECT_FALSE(art.line.has_value());
}

TEST(BarHaloArt, pagesBreakBetweenWordsAndKeepAnOverlongWordWhole) {
    // One point less than both words need together, so the break must fall between them. The next
    // check has one point to spare and also shows that a double space is reduced to one.
    const double room = widthOf("alpha beta") - 1;
    EXPECT_EQ(BarHaloArt::pages("alpha beta", room), (QStringList{"alpha", "beta"}));
    EXPECT_EQ(BarHaloArt::pages("alpha  beta", widthOf("alpha beta") + 1),
              QStringList{"alpha beta"});
    EXPECT_EQ(BarHaloArt::pages("Pneumonoultramicroscopic", 10),
              QStringList{"Pneumonoultramicroscopic"});
    EXPECT_TRUE(BarHaloArt::pages("   ", 100).isEmpty());
}

TEST(BarHaloArt, aLongLineIsPagedOnlyUnderReducedMotion) {
    QString line;
    for (int i = 0; i < 16; ++i) {
        line += QStringLiteral("word%1 ").arg(i);
    }
    // The loop leaves a space at the end. It has to go, because joining the pages with single
    // spaces is later compared with this exact line.
    line = line.trimmed();
    // The room for the line is the gap of 200 plus 300 less 56, which is 444. The test stops here
    // if the font makes the line short enough to fit, as nothing would then be paged.
    ASSERT_GT(widthOf(line), 200 + 300 - 56);
    const BarAnnouncement one({event(BarAnnouncementKind::question, "brim", line.toStdString())});

    const BarHaloArt paged(one, bar(32, 200), 2, true);
    ASSERT_GE(paged.pageTexts.size(), 2);
    for (const auto& page : paged.pageTexts) {
        EXPECT_LE(widthOf(page), 444) << page.toStdString();
    }
    // The joined pages give back the line, so no word is lost, repeated or moved. Each page has an
    // image of its own.
    EXPECT_EQ(paged.pageTexts.join(' '), line);
    EXPECT_EQ(paged.lineImages.size(), static_cast<std::size_t>(paged.pageTexts.size()));
    ASSERT_TRUE(paged.line.has_value());
    EXPECT_EQ(paged.line->characters, line.size());
    EXPECT_EQ(paged.line->pages.size(), static_cast<std::size_t>(paged.pageTexts.size()));

    // The same line without reduced motion stays in one image, wider than the room, and its list
    // of pages is empty.
    const BarHaloArt whole(one, bar(32, 200), 2, false);
    EXPECT_EQ(whole.lineImages.size(), 1U);
    ASSERT_TRUE(whole.line.has_value());
    EXPECT_TRUE(whole.line->pages.empty());
    // The image is drawn at two pixels per point, so half its pixel width is the width in points.
    EXPECT_NEAR(whole.line->width, whole.lineImages[0].width() / 2.0, 1e-9);
}

TEST(BarHaloLayout, eachKindHasItsSignalColourAndSymbol) {
    struct Case {
        BarAnnouncementKind kind;
        QColor colour;
        const char* symbol;
    };
    const std::vector<Case> cases{
        {BarAnnouncementKind::ask, latch::Palette::amber(), "hand.raised.fill"},
        {BarAnnouncementKind::question, latch::Palette::iris(), "questionmark"},
        {BarAnnouncementKind::failed, latch::Palette::red(), "xmark"},
        {BarAnnouncementKind::done, latch::Palette::green(), "checkmark"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BarHaloLayout::colour(c.kind), c.colour) << c.symbol;
        EXPECT_EQ(BarHaloLayout::symbol(c.kind), c.symbol);
    }
}

// The marks the halo lands on: a 32-point bar (20-point marks and badges)
// 300 points wide in a 548-point halo, so the first mark starts at x = 138.
TEST(BarHaloSlot, pillsSitOnTheWaitingBadgesOfTheAnnouncedBrands) {
    const std::vector<AgentGroup> groups{
        {AgentBrand::claude, 2, WaitingKind::approval},
        {AgentBrand::codex, 12, WaitingKind::question},
        {AgentBrand::gemini, 0, std::nullopt},
    };
    // Codex follows Claude's mark (20 + 9) and badge (29 + 5).
    const Rect codex{138 + 29 + 34 + 20 + 5 - 3, 6, 36 + 6, 20};
    // The bar starts at (548 − 300) / 2 = 124 and the first mark 14 further in, at 138. Past the
    // 20-point mark and a gap of 5 comes the 29-point badge, and the pill reaches 3 beyond it on
    // both sides: x = 160, width 35. Codex comes out at x = 223 with width 42, its two-digit badge
    // being 36 wide.
    const Rect claude{138 + 20 + 5 - 3, 6, 29 + 6, 20};
    // The pills come back in the order in which the brands were announced, not in the order of the
    // groups.
    EXPECT_EQ(BarHaloSlot::pills(groups, {AgentBrand::codex, AgentBrand::claude}, 548, 300, 32),
              (std::vector<Rect>{codex, claude}));
    // No badge, or no group at all: no pill.
    EXPECT_EQ(BarHaloSlot::pills(groups, {AgentBrand::gemini, AgentBrand::qwen, AgentBrand::codex},
                                 548, 300, 32),
              std::vector<Rect>{codex});
    // A 15-point bar: 13-point marks, 9-point badges.
    const auto low = BarHaloSlot::pills(groups, {AgentBrand::claude}, 548, 300, 15);
    // This gives x = 153, and y = (15 − 9) / 2 = 3 centres the pill in the bar. Only the marks and
    // the height of the badge shrink, while the width stays at 35.
    EXPECT_EQ(low, (std::vector<Rect>{{138 + 13 + 5 - 3, 3, 35, 9}}));
}

// Without a housing the stand-in gap is narrower than a bar of three agents:
// the halo goes around the bar itself, so that its ends stay in the light.
TEST(BarHaloSlot, withoutAHousingTheHaloGoesAroundTheCollapsedBar) {
    const NotchGeometry standIn{false, NotchGeometry::standInGapWidth, 32, 257, 944};
    struct Case {
        NotchGeometry geometry;
        double collapsed;
        double gap;
    };
    const Case cases[] = {
        {standIn, 376, 376},
        {standIn, 40, NotchGeometry::standInGapWidth},
        {bar(32, 200), 376, 200},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.collapsed);
        EXPECT_EQ(BarHaloSlot::gap(row.geometry, row.collapsed), row.gap);
        // The wings add 348 to the gap, 174 on each side. For a gap of 376 the halo is 724 wide
        // and its centre lies at 362.
        EXPECT_EQ(BarHaloSlot::width(row.geometry, row.collapsed), row.gap + 348);
        const auto setup = BarHaloSlot::setup(row.geometry, row.collapsed, {}, std::nullopt,
                                              latch::MotionSpeed{}, false, std::nullopt);
        EXPECT_EQ(setup.gap, row.gap);
        EXPECT_EQ(setup.centreX, (row.gap + 348) / 2);
    }
}

TEST(BarHaloSlot, theHaloSpansTheHousingAndItsWingsAndTheChin) {
    // 185 + 348 makes the halo 533 wide, and the 55 points below the bar make it 87 high.
    EXPECT_EQ(BarHaloSlot::width(bar(32, 185)), 185 + 348);
    EXPECT_EQ(BarHaloSlot::height(bar(32, 185)), 32 + 55);
    const auto setup = BarHaloSlot::setup(bar(32, 200), 300, {}, std::nullopt,
                                          latch::MotionSpeed::clamped(1), false, std::nullopt);
    // Half of 200 + 348. The collapsed width of 300 passed above has no part in it, because this
    // bar has a housing.
    EXPECT_EQ(setup.centreX, 274);
    EXPECT_TRUE(setup.hasHousing);
    // The expected response is 0.544, compared with a tolerance because it comes from a division.
    // The damping is expected to be exactly 0.64.
    EXPECT_NEAR(setup.barSpring.response, 0.68 / 1.25, 1e-12);
    EXPECT_EQ(setup.barSpring.damping, 0.64);
}
