/*
 * Checks how text styles turn into sizes, line spacing, faces and weights, first as plain values
 * and then as measured and rendered text. The tests of stored settings, sizes and weight rules
 * need no font and stand alone; those that measure or draw use a fixture that loads Figtree before
 * the test body runs. Figtree is reached through static functions, so what is loaded outlives a
 * test, and two of the tests leave it without a usable face. The last tests build small QML scenes
 * and compare widths of laid-out text, which also depend on the installed system fonts.
 */
#include "UI/Latch/TextStyle.hpp"

#include <gtest/gtest.h>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTemporaryDir>
#include <QTextLayout>

#include <filesystem>

#include "Platform/Settings/UserDefaults.hpp"
#include "UI/Latch/Figtree.hpp"
#include "UI/Latch/TextScale.hpp"
#include "tests/Support/BuildPaths.hpp"
#include "tests/UI/Latch/FontFolders.hpp"
#include "tests/UI/Latch/QmlScene.hpp"

using namespace brimlatch;
using namespace brimlatch::latch;
using Style = TextStyle::Style;

namespace {

// Loading again before each test undoes what the previous one did to the static Figtree state,
// such as unloading it. A failed assertion in SetUp keeps the test body from running, so a missing
// font folder shows up as one clear message instead of many wrong families.
class TextStyleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Figtree::load(figtreeTestFolder())) << "run scripts/setup";
    }
};

}  // namespace

// The match is exact and case sensitive: "Large" is not "large" and gives 1.0. An empty, unknown
// or absent value also gives the standard factor.
TEST(TextScaleSetting, ReadsOnlyExactRawValues) {
    const std::pair<const char*, double> rows[] = {{"standard", 1.0}, {"large", 1.12},
                                                   {"larger", 1.24},  {"Large", 1.0},
                                                   {"", 1.0},         {"huge", 1.0}};
    for (const auto& [raw, factor] : rows) {
        UserDefaults defaults;
        defaults.setString(TextScale::settingKey, raw);
        EXPECT_DOUBLE_EQ(TextScale::stored(defaults), factor) << raw;
    }
    UserDefaults unset;
    EXPECT_DOUBLE_EQ(TextScale::stored(unset), 1.0);
}

// The expected sizes are the standard size times the scale, rounded to a tenth. Body is 13, so
// 1.12 gives 14.56 and then 14.6, and 1.24 gives 16.12 and then 16.1.
TEST(TextStyleSizes, TableAtEachScale) {
    struct Row {
        Style style;
        double standard, large, larger;
    };
    const Row rows[] = {
        {Style::Title, 14, 15.7, 17.4},       {Style::Body, 13, 14.6, 16.1},
        {Style::Prose, 14, 15.7, 17.4},       {Style::Callout, 12.5, 14, 15.5},
        {Style::Footnote, 12, 13.4, 14.9},    {Style::Code, 12, 13.4, 14.9},
        {Style::TileTitle, 16.5, 18.5, 20.5}, {Style::WorkTitle, 15, 16.8, 18.6},
        {Style::PageTitle, 19, 21.3, 23.6},   {Style::Clock, 30, 33.6, 37.2},
        {Style::Figure, 13, 14.6, 16.1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.style));
        EXPECT_NEAR(TextStyle::size(row.style, 1.0), row.standard, 1e-9);
        EXPECT_NEAR(TextStyle::size(row.style, 1.12), row.large, 1e-9);
        EXPECT_NEAR(TextStyle::size(row.style, 1.24), row.larger, 1e-9);
        // The font carries the same size, however it is magnified.
        EXPECT_NEAR(TextStyle::font(row.style, 1.12).pixelSize(), row.large, 1e-9);
    }
    // Measuring keeps the product unrounded: 13 × 1.12 stays 14.56 here, where the drawn size
    // above is 14.6.
    EXPECT_NEAR(TextStyle::measuringSize(Style::Body, 1.12), 14.56, 1e-9);
    EXPECT_NEAR(TextStyle::measuringFont(Style::Body, 1.12).pixelSize(), 14.56, 1e-9);
}

// The loop casts each integer from 0 up to Figure, so it relies on Figure being the last style. A
// style added after it in the enum would go unchecked.
TEST_F(TextStyleTest, LineSpacingIsNeverNegative) {
    for (int style = 0; style <= static_cast<int>(Style::Figure); ++style) {
        for (double scale : {1.0, 1.12, 1.24}) {
            EXPECT_GE(TextStyle::lineSpacing(static_cast<Style>(style), scale), 0.0) << style;
        }
    }
    // The clock's 32-point line is shorter than Figtree's own line at 30 points.
    const auto clock = TextStyle::measuringFont(Style::Clock, 1.0);
    // The measuring font is magnified, so its metrics are too. The 32-point line has to be
    // multiplied by the same magnification before the two can be compared.
    const QFontMetricsF metrics(clock.font);
    ASSERT_GT(metrics.ascent() + metrics.descent() + metrics.leading(), 32.0 * clock.magnification);
    // The assertion above proves that the face is taller than its line, so the plain difference
    // would be negative. Exactly 0.0 here shows that it is cut off at zero.
    EXPECT_EQ(TextStyle::lineSpacing(Style::Clock, 1.0), 0.0);
    // Prose has room to spare: 21.5 points of line for a 14-point face.
    EXPECT_GT(TextStyle::lineSpacing(Style::Prose, 1.0), 1.0);
}

TEST_F(TextStyleTest, FacesAndWeights) {
    const QString figtree = *Figtree::family();
    const QFont title = TextStyle::font(Style::TileTitle, 1.0).font;
    EXPECT_EQ(QFontInfo(title).family(), figtree);
    EXPECT_EQ(title.weight(), QFont::Bold);
    // The static files start at 300; semibold has a file of its own.
    EXPECT_EQ(TextStyle::font(Style::Clock, 1.0, 100).font.weight(), 300);
    EXPECT_EQ(TextStyle::font(Style::Clock, 1.0, 600).font.weight(), 600);
    EXPECT_EQ(QFontInfo(TextStyle::font(Style::Clock, 1.0, 600).font).family(), figtree);

    // Code stays in the fixed-pitch face even when a heavier weight is asked for. The checks go
    // through QFontInfo because it reports the face that was really matched, while QFont only
    // repeats the request.
    const QFont code = TextStyle::font(Style::Code, 1.0, 600).font;
    EXPECT_EQ(QFontInfo(code).family(), "DejaVu Sans Mono");
    EXPECT_TRUE(QFontInfo(code).fixedPitch());
    EXPECT_EQ(QFontInfo(TextStyle::font(Style::Body, 1.0).font).family(), "Inter");
    EXPECT_EQ(TextStyle::font(Style::Body, 1.0).font.weight(), QFont::Medium);
    EXPECT_EQ(TextStyle::font(Style::Footnote, 1.0).font.weight(), QFont::DemiBold);
}

// Without Figtree only the family changes: weight and size must stay, so that a layout keeps its
// proportions. A load from a folder that does not exist reports nullopt and leaves the fallback in
// place.
TEST_F(TextStyleTest, MissingFigtreeFallsBackToTheSystemFaceOfTheSameWeight) {
    Figtree::unload();
    const auto title = TextStyle::font(Style::TileTitle, 1.0);
    EXPECT_EQ(QFontInfo(title.font).family(), "Inter");
    EXPECT_EQ(title.font.weight(), QFont::Bold);
    EXPECT_NEAR(title.pixelSize(), 16.5, 1e-9);
    EXPECT_TRUE(Figtree::load(QDir::tempPath() + "/no-such-figtree-folder") == std::nullopt);
    EXPECT_EQ(QFontInfo(TextStyle::font(Style::Clock, 1.0).font).family(), "Inter");
}

// Every Latin letter, the extended ones included, comes from Figtree itself
// at every weight: no glyph is borrowed from another face.
TEST_F(TextStyleTest, EveryLatinLetterIsFigtreesOwn) {
    // The title has 18 characters, each a single QChar with one glyph expected for it. That is
    // what lets the glyph count be compared with title.size() below.
    const QString title = QString::fromUtf8("Łódź-Ğüneş-Čeština");
    for (int weight = 300; weight <= 900; weight += 100) {
        SCOPED_TRACE(weight);
        const QFont font = Figtree::font(24, weight);
        EXPECT_EQ(QFontInfo(font).family(), "Figtree");
        QTextLayout layout(title, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        qsizetype glyphs = 0;
        // Qt starts a new glyph run when the raw font changes, so a letter borrowed from another
        // face would appear here as a run with a different family name.
        for (const QGlyphRun& run : layout.glyphRuns()) {
            EXPECT_EQ(run.rawFont().familyName(), "Figtree");
            glyphs += run.glyphIndexes().size();
        }
        EXPECT_EQ(glyphs, title.size());
        // The run check alone is not enough: a letter without a glyph can still be laid out in
        // Figtree as its missing-glyph box. Asking the raw font for each character rules that out.
        for (const QChar letter : title) {
            EXPECT_TRUE(QRawFont::fromFont(font).supportsCharacter(letter))
                << int(letter.unicode());
        }
    }
    // A picture of the title at the tile title's size, for people to look at.
    const QFont tile = TextStyle::font(Style::TileTitle, 1.0).font;
    QImage picture(560, 80, QImage::Format_ARGB32);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    painter.setPen(Qt::white);
    painter.setFont(Figtree::font(40, 700));
    painter.drawText(picture.rect(), Qt::AlignCenter, title);
    // The painter must let go of the picture before it is saved.
    painter.end();
    const auto folder = brimlatch::testing::bundlePath().parent_path() / "screenshots";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(picture.save(QString::fromStdString((folder / "figtree-latin-ext.png").string())));
    EXPECT_EQ(QFontInfo(tile).family(), "Figtree");
}

// A face that answers to another family is never taken for Figtree.
TEST_F(TextStyleTest, AFaceOfAnotherFamilyIsNotFigtree) {
    // The file name promises Figtree at weight 700 but the face inside is DejaVu Sans, so a loader
    // that trusted the name would accept it. The fixture had loaded the real fonts, and the
    // fallback to Inter shows that a refused load does not leave those in use.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QFile::copy("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                            folder.filePath("figtree-700.ttf")));
    EXPECT_EQ(Figtree::load(folder.path()), std::nullopt);
    EXPECT_EQ(QFontInfo(Figtree::font(20, 700)).family(), "Inter");
}

// Whole hundreds from the table pass through unchanged. 450 lies between two hundreds, and 0 and
// 1000 lie outside the range, so they become the regular 400 and are not moved to the nearest
// neighbour.
TEST(TextStyleWeights, CssValue) {
    const std::pair<int, int> rows[] = {{100, 100}, {600, 600}, {900, 900},
                                        {450, 400}, {0, 400},   {1000, 400}};
    for (const auto& [weight, css] : rows) {
        EXPECT_EQ(TextStyle::cssValue(weight), css) << weight;
    }
    // The static files begin at 300, so 100 is raised to it. Otherwise the closer hundred wins:
    // 640 goes down to 600 and 660 up to 700.
    EXPECT_EQ(Figtree::nearestStaticWeight(100), 300);
    EXPECT_EQ(Figtree::nearestStaticWeight(640), 600);
    EXPECT_EQ(Figtree::nearestStaticWeight(660), 700);
}

// The two reference texts undo the base size of 13: a scale of 14 / 13 gives exactly 14 and 15 /
// 13 exactly 15. All three texts hold the same ten digits, so their widths differ by size alone.
TEST_F(TextStyleTest, RenderedTextCarriesTheFractionalSize) {
    QmlScene scene(R"(
Item {
    width: 400; height: 100
    Latch.textScale: 1.12
    LatchText { objectName: "large"; textStyle: TextStyle.Body; text: "0000000000" }
    LatchText { objectName: "at14"; Latch.textScale: 14 / 13; textStyle: TextStyle.Body; text: "0000000000" }
    LatchText { objectName: "at15"; Latch.textScale: 15 / 13; textStyle: TextStyle.Body; text: "0000000000" }
}
)");
    ASSERT_TRUE(scene.root());
    QQuickItem* large = scene.item("large");
    EXPECT_NEAR(large->property("pixelSize").toDouble(), 14.6, 1e-9);
    // The glyphs really are 14.6 wide: between the 14 and 15 point texts, in
    // proportion to within a pixel.
    const double at14 = scene.item("at14")->implicitWidth();
    const double at15 = scene.item("at15")->implicitWidth();
    const double width = large->implicitWidth();
    EXPECT_GT(width, at14);
    EXPECT_LT(width, at15);
    // 14.6 lies six tenths of the way from 14 to 15, so the width should lie there too. A renderer
    // that rounded the size to whole pixels would land on one of the ends.
    EXPECT_NEAR(width, at14 + (at15 - at14) * 0.6, 1.0);
}

TEST_F(TextStyleTest, ClockFiguresHaveEqualAdvances) {
    QmlScene scene(R"(
Item {
    width: 400; height: 100
    LatchFigures { objectName: "ones"; textStyle: TextStyle.Clock; text: "11:11" }
    LatchFigures { objectName: "zeros"; textStyle: TextStyle.Clock; text: "00:00" }
    LatchText { objectName: "plainOnes"; textStyle: TextStyle.Clock; text: "1111" }
    LatchText { objectName: "plainZeros"; textStyle: TextStyle.Clock; text: "0000" }
}
)");
    ASSERT_TRUE(scene.root());
    // The face's own figures are proportional, so the cell is what evens them.
    ASSERT_NE(scene.item("plainOnes")->implicitWidth(), scene.item("plainZeros")->implicitWidth());
    // Two empty items would also have equal widths, so the figures must first be shown to take up
    // room.
    EXPECT_GT(scene.item("ones")->implicitWidth(), 0);
    EXPECT_DOUBLE_EQ(scene.item("ones")->implicitWidth(), scene.item("zeros")->implicitWidth());
}

TEST_F(TextStyleTest, TextFromOutsideIsShownAsWrittenNeverAsMarkup) {
    // Titles, folders and prompts come from agents and the file system: a
    // title that looks like markup must not turn into styling, links or an
    // image the label would go and fetch.
    QmlScene scene(R"(
Item {
    width: 400; height: 100
    LatchText { objectName: "markup"; text: "<b>x</b><img src=\"http://127.0.0.1:9/a.png\">" }
    LatchText { objectName: "one"; text: "x" }
}
)");
    ASSERT_TRUE(scene.root());
    // Read as markup, the label would show little more than one bold x. Written out, its tags make
    // it far wider than ten of them, which needs no exact width.
    EXPECT_GT(scene.item("markup")->implicitWidth(), 10 * scene.item("one")->implicitWidth());
}
