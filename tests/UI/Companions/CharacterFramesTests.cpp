// Sprite sheets cut into frames, the content box of a character's visible
// pixels, clips with their fallbacks and tokens, and the film strip's time
// line.
#include <gtest/gtest.h>

#include <QImage>

#include <limits>

#include "Characters/Companions/CharacterClip.hpp"
#include "Characters/Companions/CharacterFrames.hpp"
#include "Characters/Companions/SpriteAnimator.hpp"
#include "tests/Support/TempHome.hpp"
#include "tests/UI/Companions/CharacterFixtures.hpp"

namespace brimlatch {
namespace {

using testing::TempFolder;
using testing::writeSheet;
using testing::writeText;

// Each test gets a new fixture object and so its own folder, where `character` puts one manifest
// under "c" and the test adds the sheets it needs. Loading the manifest does not need the sheets,
// which is why tests can write them afterwards.
class CharacterFramesTest : public ::testing::Test {
  protected:
    // The caches belong to CharacterFrames and outlive a fixture, so frames decoded by an earlier
    // test could otherwise answer here and upset the decode counts.
    void SetUp() override { CharacterFrames::clearCaches(); }

    TempFolder folder;

    // Writes the manifest, then loads the whole temporary folder and returns the single character
    // found. It uses EXPECT because an ASSERT cannot return from a function with a result; a
    // failed load gives a default character instead of calling front() on an empty list.
    NotchCharacter character(const std::string& manifestText) {
        const auto directory = folder / "c";
        writeText(directory / "manifest.json", manifestText);
        auto loaded = CharacterCatalog::load(folder.path());
        EXPECT_EQ(loaded.size(), 1u);
        return loaded.empty() ? NotchCharacter{} : loaded.front();
    }
};

// Declares five frames, while the tests write sheets of two or three, so the declared count and
// the sheet disagree on purpose.
const char* const sized = R"({"name": "C", "credit": "t", "frameWidth": 32, "frameHeight": 32,
  "animations": {"resting": {"file": "r.png", "frames": 5, "fps": 4}}})";

TEST_F(CharacterFramesTest, aSheetGivesNoMoreFramesThanItHoldsNorAnyWithoutWidthOrCount) {
    const auto c = character(sized);
    writeSheet(folder / "c" / "r.png", 3, 32, 32);
    const QRectF whole(0, 0, 32, 32);
    // An empty `frameWidth` leaves the width to the character's manifest, here 32.
    struct Case {
        AnimationStep step;
        std::optional<int> frameWidth;
        std::size_t expected;
    };
    // The sheet is 96 pixels wide: at width 32 it holds 3 frames, so asking for 5 gives 3 and
    // asking for 2 gives 2. At width 1 it holds 96, which caps a request for 2^30. The path
    // through ".." names a sheet that does exist and still gives nothing, as does a file that
    // exists but is no image.
    const Case cases[] = {{{"r.png", 5, 4, 1}, std::nullopt, 3},
                          {{"r.png", 2, 4, 1}, std::nullopt, 2},
                          {{"r.png", 0, 4, 1}, std::nullopt, 0},
                          {{"r.png", 5, 4, 1}, 0, 0},
                          {{"r.png", 5, 4, 1}, -8, 0},
                          {{"r.png", 1 << 30, 4, 1}, 1, 96},
                          {{"missing.png", 5, 4, 1}, std::nullopt, 0},
                          {{"../c/r.png", 5, 4, 1}, std::nullopt, 0},
                          {{"manifest.json", 5, 4, 1}, std::nullopt, 0}};
    for (const auto& c2 : cases) {
        const auto frames = CharacterFrames::load(c2.step, c, whole, c2.frameWidth);
        EXPECT_EQ(frames.size(), c2.expected) << c2.step.file << " " << c2.step.frames;
        for (const auto& frame : frames) {
            EXPECT_LE(frame.width(), 32);
            EXPECT_EQ(frame.format(), QImage::Format_RGBA8888_Premultiplied);
        }
    }
    // Frames are cut in order from the sheet's left edge.
    const auto frames = CharacterFrames::load({"r.png", 3, 4, 1}, c, whole);
    ASSERT_EQ(frames.size(), 3u);
    // writeSheet fills frame f with red 10 × (f + 1), so index 2 must read 30; another order would
    // show another red.
    EXPECT_EQ(frames[2].pixelColor(5, 5).red(), 30);
    // A huge content box is cut only within the frame's cell.
    const auto huge = CharacterFrames::load({"r.png", 3, 4, 1}, c, QRectF(0, 0, 1e12, 1e12));
    ASSERT_EQ(huge.size(), 3u);
    EXPECT_EQ(huge[0].size(), QSize(32, 32));
}

TEST_F(CharacterFramesTest, aSheetOverTheAllocationLimitIsNotRead) {
    const auto c = character(sized);
    // 4200 × 4200 × 4 bytes is above 64 MiB; a plain PNG of it is small.
    QImage big(4200, 4200, QImage::Format_Mono);
    // A new QImage has uninitialised pixels; one even value makes the file's content known and
    // lets it compress well. At one bit a pixel the image takes about 2.2 MB here, but at four
    // bytes a pixel it would be 70,560,000 bytes against a limit of 67,108,864.
    big.fill(0);
    ASSERT_TRUE(big.save(QString::fromStdString((folder / "c" / "r.png").string()), "PNG"));
    EXPECT_TRUE(CharacterFrames::load({"r.png", 2, 4, 1}, c, QRectF(0, 0, 32, 32)).empty());
}

TEST_F(CharacterFramesTest, theContentBoxHoldsEveryVisiblePixelAboveAlphaTen) {
    // Frames of 32: visible columns 4 to 27 and rows 10 to 31 across two sheets
    // and an intro, with faint pixels (alpha 10) outside that never count.
    const auto c = character(R"({"name": "C", "credit": "t", "frameWidth": 32, "frameHeight": 32,
      "animations": {"resting": {"file": "a.png", "frames": 2, "fps": 4},
                     "alert": {"intro": [{"file": "b.png", "frames": 1, "fps": 4}],
                               "file": "a.png", "frames": 1, "fps": 4}}})");
    // Two frames side by side. Columns are counted within a frame, so x = 59 is column 27 of the
    // second frame and x = 63 is its column 31. Alpha 11 is the lowest that counts, and the two
    // pixels at alpha 10 would stretch the box to the corners if they did too.
    QImage a(64, 32, QImage::Format_ARGB32);
    a.fill(Qt::transparent);
    a.setPixelColor(4, 20, QColor(255, 0, 0, 11));
    a.setPixelColor(32 + 27, 10, QColor(0, 255, 0, 255));
    a.setPixelColor(0, 0, QColor(0, 0, 255, 10));
    a.setPixelColor(63, 0, QColor(0, 0, 255, 10));
    ASSERT_TRUE(a.save(QString::fromStdString((folder / "c" / "a.png").string())));
    // An indexed image keeps its alpha in the colour table, so this sheet also checks that
    // visibility is judged by the looked-up colour and not by the raw index. Its one visible pixel
    // sits on the bottom row, and only the intro uses this sheet.
    QImage b(32, 32, QImage::Format_Indexed8);
    b.setColorTable({qRgba(0, 0, 0, 0), qRgba(9, 9, 9, 200)});
    b.fill(0);
    b.setPixel(15, 31, 1);
    ASSERT_TRUE(b.save(QString::fromStdString((folder / "c" / "b.png").string())));
    // Columns 4 to 27 give a width of 27 - 4 + 1 = 24, and rows 10 to 31 give a height of 31 - 10
    // + 1 = 22.
    EXPECT_EQ(CharacterFrames::contentBox(c), QRectF(4, 10, 24, 22));

    // Fully transparent sheets: the whole frame.
    TempFolder other;
    writeText(other / "d" / "manifest.json", sized);
    // A colour with alpha 0 is still a valid QColor, so writeSheet uses it and does not fall back
    // to the opaque red frames.
    writeSheet(other / "d" / "r.png", 2, 32, 32, QColor(0, 0, 0, 0));
    const auto clear = CharacterCatalog::load(other.path()).front();
    EXPECT_EQ(CharacterFrames::contentBox(clear), QRectF(0, 0, 32, 32));
}

TEST_F(CharacterFramesTest, aCacheHitDecodesNothing) {
    const auto c = character(sized);
    writeSheet(folder / "c" / "r.png", 3, 32, 32);
    // The counter is never reset here, so the checks compare against its value at the start.
    const auto before = CharacterFrames::decodeCount();
    const auto first = CharacterFrames::load({"r.png", 3, 4, 1}, c, QRectF(0, 0, 32, 32));
    EXPECT_EQ(CharacterFrames::decodeCount(), before + 1);
    const auto again = CharacterFrames::load({"r.png", 3, 4, 1}, c, QRectF(0, 0, 32, 32));
    EXPECT_EQ(CharacterFrames::decodeCount(), before + 1);
    EXPECT_EQ(again.size(), first.size());
    // The box is part of the cache key: moving its left edge by one pixel makes a separate entry
    // even though the sheet is the same.
    CharacterFrames::load({"r.png", 3, 4, 1}, c, QRectF(1, 0, 31, 32));
    EXPECT_EQ(CharacterFrames::decodeCount(), before + 2) << "another cut decodes";
    // The box's numbers are written with one decimal, so 4 becomes "4.0" and 22.5 stays distinct
    // from 22.
    EXPECT_EQ(CharacterFrames::cacheKey("/x/r.png", 32, QRectF(4, 10, 24, 22.5), 5),
              "/x/r.png|32|4.0,10.0,24.0,22.5|5");
}

TEST(SpriteAnimator, theFilmStripLaysFramesOutAtTheirFractionOfThePass) {
    const QImage frame(1, 1, QImage::Format_RGBA8888_Premultiplied);
    const std::vector<std::vector<QImage>> frames{std::vector<QImage>(4, frame),
                                                  std::vector<QImage>(2, frame)};
    // A step holds its frame count, frames per second and plays. The first lasts 4 × 2 / 8 = 1 s
    // and the second 2 / 4 = 0.5 s, giving 10 frames in 1.5 s. Frame k of the first starts at (k /
    // 8) / 1.5 = k / 12; the second starts at 1 / 1.5 = 2/3 and its other frame at 1.25 / 1.5 =
    // 5/6.
    const auto strip = SpriteAnimator::filmstrip(frames, {{4, 8, 2}, {2, 4, 1}});
    EXPECT_EQ(strip.frames.size(), 10u);
    EXPECT_DOUBLE_EQ(strip.duration, 1.5);
    const double expected[] = {0,        1.0 / 12, 1.0 / 6,  1.0 / 4, 1.0 / 3,
                               5.0 / 12, 1.0 / 2,  7.0 / 12, 2.0 / 3, 5.0 / 6};
    ASSERT_EQ(strip.keyTimes.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_NEAR(strip.keyTimes[i], expected[i], 1e-12) << i;
    }
    // Six frames declared, four loaded: time advances only for those.
    const auto short4 = SpriteAnimator::filmstrip({std::vector<QImage>(4, frame)}, {{6, 4, 1}});
    EXPECT_EQ(short4.frames.size(), 4u);
    // Four loaded frames at 4 a second last 1 s; the six declared would have made it 1.5 s.
    EXPECT_DOUBLE_EQ(short4.duration, 1.0);
    // No frame rate, no frames or no list: nothing.
    const auto none =
        SpriteAnimator::filmstrip({std::vector<QImage>(2, frame)}, {{2, 0, 1}, {2, 4, 1}});
    EXPECT_TRUE(none.frames.empty());
    EXPECT_DOUBLE_EQ(none.duration, 0);
    EXPECT_TRUE(SpriteAnimator::filmstrip({}, {}).frames.empty());
}

TEST(SpriteAnimator, hugeCountsInAManifestLayOutNoMoreThanTheStripsLimit) {
    const QImage frame(1, 1, QImage::Format_RGBA8888_Premultiplied);
    const std::vector<std::vector<QImage>> three{std::vector<QImage>(3, frame)};
    struct Case {
        SpriteAnimator::Step step;
        std::size_t frames;
    };
    const int most = std::numeric_limits<int>::max();
    // Three frames played 2,147,483,647 times exceed the range of int, so the count has to be
    // limited without an int product wrapping round. A huge declared count played once is held to
    // the 3 loaded frames, and the ordinary case of 3 × 4 = 12 is left alone.
    const Case cases[] = {
        {{3, 8, most}, SpriteAnimator::maximumFrames},
        {{most, 8, 1}, 3},
        {{most, 8, most}, SpriteAnimator::maximumFrames},
        {{3, 8, 4}, 12},
    };
    for (const auto& c : cases) {
        const auto strip = SpriteAnimator::filmstrip(three, {c.step});
        EXPECT_EQ(strip.frames.size(), c.frames) << c.step.frames << " " << c.step.plays;
        EXPECT_EQ(strip.keyTimes.size(), c.frames);
        EXPECT_NEAR(strip.duration, static_cast<double>(c.frames) / 8, 1e-6);
        // Key times are where frames start, so even the last one lies before the end of the pass
        // at 1.
        EXPECT_LT(strip.keyTimes.back(), 1);
    }
}

TEST_F(CharacterFramesTest, clipsNameTheMoodAskedForAndKeepWhatTheyLoaded) {
    // The art is deliberately uneven: "alert" declares 6 frames of a sheet written with 4,
    // "gone.png" is never written, and the large art has only "resting".
    const auto c = character(R"({"name": "C", "credit": "t", "frameWidth": 8, "frameHeight": 8,
      "animations": {
        "resting": {"file": "r.png", "frames": 2, "fps": 4},
        "alert": {"intro": [{"file": "i.png", "frames": 2, "fps": 10}],
                  "sequence": [{"file": "a.png", "frames": 6, "fps": 8}, {"file": "gone.png", "frames": 3, "fps": 8},
                               {"file": "r.png", "frames": 2, "fps": 4}]},
        "failed": {"loop": false, "sequence": [{"file": "r.png", "frames": 1, "fps": 4}, {"file": "r.png", "frames": 2, "fps": 4}]}},
      "large": {"frameWidth": 16, "frameHeight": 16,
                "animations": {"resting": {"file": "big.png", "frames": 2, "fps": 4}}}})");
    writeSheet(folder / "c" / "r.png", 2, 8, 8);
    writeSheet(folder / "c" / "i.png", 2, 8, 8);
    writeSheet(folder / "c" / "a.png", 4, 8, 8);
    writeSheet(folder / "c" / "big.png", 2, 16, 16);
    const QRectF box(0, 0, 8, 8);

    // The last two arguments ask for the large art and for the brief form, as the cases below
    // show.
    const auto alert = CharacterClip::make(c, CharacterMood::alert, box, false, false);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->token(), "c|alert|8") << "4 + 0 + 2 frames and an intro of 2";
    ASSERT_EQ(alert->framesPerStep.size(), 3u);
    EXPECT_TRUE(alert->framesPerStep[1].empty()) << "a missing sheet keeps its place";
    const auto timing = CharacterClip::timing(alert->framesPerStep, alert->animation.steps);
    EXPECT_EQ(timing[0].frames, 4);
    // With no loaded frames to count, timing falls back to the declared number, here 6.
    EXPECT_EQ(CharacterClip::timing({}, alert->animation.steps)[0].frames, 6);
    ASSERT_TRUE(alert->firstFrame());

    // The manifest has no "question", so the clip borrows the alert animation, but its token keeps
    // the mood that was asked for.
    const auto question = CharacterClip::make(c, CharacterMood::question, box, false, false);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->token(), "c|question|8");
    EXPECT_EQ(question->animation, alert->animation);

    const auto brief = CharacterClip::make(c, CharacterMood::alert, box, false, true);
    EXPECT_EQ(brief->animation.steps.size(), 1u);
    const auto briefOnce = CharacterClip::make(c, CharacterMood::failed, box, false, true);
    EXPECT_EQ(briefOnce->animation.steps.size(), 2u) << "a sequence played once keeps its steps";

    const auto large = CharacterClip::make(c, CharacterMood::resting, box, true, false);
    EXPECT_TRUE(large->isLarge);
    EXPECT_EQ(large->token(), "c|resting|2|large");
    // The box covers the whole 8 by 8 frame, and the large frame comes out whole at 16 by 16, not
    // clipped to 8.
    EXPECT_EQ(large->framesPerStep[0][0].size(), QSize(16, 16));
    const auto fallback =
        CharacterClip::make(c, CharacterMood::alert, QRectF(1, 1, 6, 6), true, false);
    EXPECT_FALSE(fallback->isLarge) << "the large art has no alert";
    // The ordinary frames are cut to the box, so 8 by 8 art comes out 6 by 6.
    EXPECT_EQ(fallback->framesPerStep[0][0].size(), QSize(6, 6));

    // Without a single animation there is nothing to fall back on, and make returns no clip.
    const NotchCharacter empty{"e", CharacterManifest{}, {}};
    EXPECT_FALSE(CharacterClip::make(empty, CharacterMood::resting, box, false, false));
}

}  // namespace
}  // namespace brimlatch
