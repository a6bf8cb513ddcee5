// The character view offscreen: the large art by the screen's pixel ratio,
// the manifest's scale about the box's centre, hard pixel edges, and a
// picture of every character in every mood beside the companion grid.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QSet>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Characters/Companions/CharacterClip.hpp"
#include "Characters/Companions/CharacterFrames.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "Shared/Text/Diagnostics.hpp"
#include "UI/Companions/CharacterSource.hpp"
#include "UI/Companions/CompanionSelection.hpp"
#include "UI/Companions/SpriteLayer.hpp"
#include "UI/Latch/EscapeCloses.hpp"
#include "UI/Latch/Figtree.hpp"
#include "tests/Support/BuildPaths.hpp"
#include "tests/Support/ItemTree.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/TempHome.hpp"
#include "tests/UI/Companions/CharacterFixtures.hpp"
#include "tests/UI/Latch/FontFolders.hpp"
#include "tests/UI/Latch/QmlScene.hpp"

namespace brimlatch {
namespace {

// Looks an item up by its object name whether or not it is visible, so a test can reach the
// "sprite" inside a CharacterView as well as the views it names itself.
QQuickItem* find(QQuickItem* item, const QString& name) {
    return testing::findItem(item, name, testing::ItemVisibility::any);
}

// Puts the process-wide state these tests share (fonts, the input monitor factory, the bundled art
// and the saved companion choice) into a known condition before each test. The scenes then find
// their characters by id in the catalog.
class CharacterViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        latch::Figtree::load(figtreeTestFolder());
        // A factory that gives no monitor keeps the tests from listening to the system's input.
        // The factory is shared by the process, so TearDown puts the system one back.
        latch::EscapeCloses::setMonitorFactory(
            []() -> std::unique_ptr<InputMonitor> { return nullptr; });
        testing::useBundledArt();
        // A choice saved earlier in the standard defaults would otherwise carry over into this
        // test.
        UserDefaults::standard().remove(CompanionPicking::settingKey);
    }
    void TearDown() override {
        latch::EscapeCloses::setMonitorFactory([] { return InputMonitor::system(); });
    }

    // Time moves only when a test calls advance on this, so timer-driven frames do not depend on
    // how fast the machine runs.
    testing::ManualMainActor actor;
};

TEST_F(CharacterViewTest, theLargeArtServesBoxesThatWouldEnlargeTheFramesByMoreThanAQuarter) {
    const auto& wick = testing::art("wick");
    // 32 × 1 × 2 = 64 > 32 × 1.25 = 40; at 1× 32 is not.
    EXPECT_TRUE(CharacterSource::wantsLarge(wick, 32, 2));
    EXPECT_FALSE(CharacterSource::wantsLarge(wick, 32, 1));
    EXPECT_FALSE(CharacterSource::wantsLarge(wick, 32, 0.5)) << "below 1 counts as 1";
    // The limit is 32 × 1.25 = 40, and 41 is the first whole box size above it.
    EXPECT_TRUE(CharacterSource::wantsLarge(wick, 41, 1));
    EXPECT_FALSE(CharacterSource::wantsLarge(testing::art("bit"), 200, 2)) << "no large art";
}

// Run by the next test in a process of its own with QT_SCALE_FACTOR set.
TEST_F(CharacterViewTest, scaledScreenChild) {
    // In an ordinary run the variable is not set and the test skips itself; only the parent test
    // supplies the scale to expect.
    const QByteArray wanted = qgetenv("BRIMLATCH_EXPECTED_SCALE");
    if (wanted.isEmpty()) {
        GTEST_SKIP() << "run by largeArtFollowsTheScreensPixelRatio";
    }
    QmlScene scene("Brimlatch.Companions",
                   "Item { width: 40; height: 40\n CharacterView { objectName: \"view\"; "
                   "characterId: \"wick\"; box: 32 } }");
    ASSERT_TRUE(scene.root());
    // qobject_cast of a null pointer is null, so the one assertion below covers both a missing
    // item and one of another type.
    auto* sprite = qobject_cast<SpriteLayer*>(find(scene.root(), "sprite"));
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->displayScale(), wanted.toDouble());
    auto* source = sprite->source();
    EXPECT_EQ(source->isLarge(), wanted == "2");
    ASSERT_TRUE(sprite->shownFrame());
    // A box of 32 at two pixels per unit is 64 pixels, the width of the large frame. At scale 1
    // the width depends on how the art was cut, so it is compared with the source's own first
    // frame.
    EXPECT_EQ(sprite->shownFrame()->width(),
              wanted == "2" ? 64 : source->request().main.frames[0].width());
}

TEST_F(CharacterViewTest, largeArtFollowsTheScreensPixelRatio) {
    for (const char* scale : {"1", "2"}) {
        QProcess child;
        // Starting from the current environment keeps whatever the child needs to run, such as its
        // display platform, and changes just the two variables.
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_SCALE_FACTOR", scale);
        environment.insert("BRIMLATCH_EXPECTED_SCALE", scale);
        child.setProcessEnvironment(environment);
        // Qt reads QT_SCALE_FACTOR while the application starts, so a second scale needs a second
        // process. This runs the same executable again with one test chosen by its written name;
        // renaming that test means changing the filter too.
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=CharacterViewTest.scaledScreenChild"});
        // The exit code means something only once the child has ended, so the wait, of up to two
        // minutes, comes first.
        ASSERT_TRUE(child.waitForFinished(120000));
        EXPECT_EQ(child.exitCode(), 0) << "QT_SCALE_FACTOR=" << scale << "\n"
                                       << child.readAllStandardOutput().toStdString();
    }
}

TEST_F(CharacterViewTest, theManifestsScaleGrowsTheCharacterAboutTheBoxsCentre) {
    QmlScene scene("Brimlatch.Companions",
                   "Item { width: 100; height: 100\n CharacterView { objectName: \"view\"; x: 20; "
                   "y: 30; characterId: \"glim\"; box: 40 } }");
    auto* view = scene.item("view");
    auto* sprite = find(view, "sprite");
    // The view keeps its box size of 40, so the manifest's scale does not disturb the layout
    // around it; only the sprite inside is larger.
    EXPECT_EQ(view->width(), 40);
    EXPECT_EQ(view->height(), 40);
    // Mapping to the scene takes in the scale: 40 × 1.2 = 48. The view's centre is at 20 + 20 = 40
    // across and 30 + 20 = 50 down, and growth from a corner would move it.
    const QRectF drawn = sprite->mapRectToScene(QRectF(0, 0, sprite->width(), sprite->height()));
    EXPECT_NEAR(drawn.width(), 48, 1e-9);
    EXPECT_NEAR(drawn.center().x(), 40, 1e-9);
    EXPECT_NEAR(drawn.center().y(), 50, 1e-9);
    EXPECT_TRUE(sprite->property("smooth").toBool());
    auto* plain = qobject_cast<SpriteLayer*>(sprite);
    EXPECT_EQ(plain->source()->scale(), 1.2);
}

TEST_F(CharacterViewTest, pixelArtKeepsHardEdgesWhenEnlarged) {
    QmlScene scene("Brimlatch.Companions", R"(
Rectangle {
    width: 120; height: 120; color: "black"
    CharacterView { objectName: "view"; characterId: "bit"; box: 120; isActive: false }
})");
    ASSERT_TRUE(scene.root());
    auto* sprite = qobject_cast<SpriteLayer*>(find(scene.root(), "sprite"));
    ASSERT_TRUE(sprite && sprite->shownFrame());
    EXPECT_FALSE(sprite->smooth());
    // Black is there from the start because the rectangle behind the character is black.
    QSet<QRgb> palette{qRgb(0, 0, 0)};
    const QImage frame = sprite->shownFrame()->convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            // Only opaque pixels add a colour. A partly transparent one would be blended with the
            // black behind it and show up as a foreign colour.
            if (qAlpha(frame.pixel(x, y)) == 255) {
                palette.insert(frame.pixel(x, y) | 0xff000000);
            }
        }
    }
    const QImage grab = scene.window().grabWindow().convertToFormat(QImage::Format_RGB32);
    int foreign = 0;
    for (int y = 0; y < grab.height(); ++y) {
        for (int x = 0; x < grab.width(); ++x) {
            // Setting the alpha bits on both sides leaves just red, green and blue to compare.
            // Smoothing would mix neighbouring colours into ones the palette lacks.
            foreign += !palette.contains(grab.pixel(x, y) | 0xff000000);
        }
    }
    EXPECT_EQ(foreign, 0) << "every drawn pixel is one of the art's own colours";
    // Black and at least three colours of the art: a blank frame on a black window would have no
    // foreign pixels either and must not pass.
    EXPECT_GT(palette.size(), 3);
}

TEST_F(CharacterViewTest, aPictureOfEveryCharacterInEveryMoodAndTheGridChoosing) {
    // Each view is named "character:mood" from the outer and inner model, for example
    // "wick:alert", and the checks below look views up by those names. The views are inactive.
    QmlScene scene("Brimlatch.Companions", R"(
import Brimlatch.Pickers
Rectangle {
    width: 560; height: 300; color: LatchPalette.sheet
    Column {
        x: 12; y: 12; spacing: 8
        Repeater {
            model: ["wick", "bit", "glim"]
            delegate: Row {
                required property string modelData
                spacing: 8
                Repeater {
                    model: ["resting", "active", "alert", "question", "celebrating", "failed"]
                    delegate: Rectangle {
                        required property string modelData
                        width: 56; height: 56; radius: 8; color: "black"
                        CharacterView {
                            objectName: parent.parent.modelData + ":" + modelData
                            anchors.centerIn: parent
                            characterId: parent.parent.modelData
                            mood: modelData
                            box: 48
                            isActive: false
                        }
                    }
                }
            }
        }
    }
    CompanionGridPopup {
        objectName: "grid"
        x: 400; y: 12
        columns: 2
        choices: CompanionSelection.choices
        tile: CompanionTile {
            required property var modelData
            choice: modelData
            isSelected: modelData.id === "wick"
            isChoosing: modelData.id === "glim"
        }
    }
})");
    ASSERT_TRUE(scene.root());
    const QImage picture = scene.window().grabWindow();
    const auto folder = testing::bundlePath().parent_path() / "screenshots";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(picture.save(QString::fromStdString((folder / "companions.png").string())));

    // Wick's alert flame is a colour only that art has.
    const auto count = [&](const char* name, QRgb colour) {
        auto* view = find(scene.root(), name);
        const QRect area = view->mapRectToScene(QRectF(0, 0, view->width(), view->height()))
                               .toAlignedRect()
                               .intersected(picture.rect());
        int found = 0;
        // QRect's bottom and right are the last row and column inside it, hence the <= in both
        // loops.
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                found += (picture.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
            }
        }
        return found;
    };
    const QRgb alertFlame = qRgb(255, 36, 96);
    // The same colour must be present in the alert view and absent from the resting one, so the
    // count shows which mood was drawn and not merely that something was.
    EXPECT_GT(count("wick:alert", alertFlame), 10);
    EXPECT_EQ(count("wick:resting", alertFlame), 0);
    EXPECT_EQ(count("bit:question", alertFlame), 0);
    // Bit has no question art: it shows its alert frames instead.
    EXPECT_GT(count("bit:question", qRgb(240, 64, 64)), 0);
}

/// The process's resident memory, in bytes: what it holds, once the
/// allocator has handed back what was freed (a decoded sheet passes through).
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of live heap bytes (GCC ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

/// The memory the program holds. Under AddressSanitizer freed blocks wait
/// in its quarantine, out of the allocator's trim, so the resident size
/// would count them: there the sanitizer's own count of live blocks is read.
long long heldBytes() {
#if defined(__SANITIZE_ADDRESS__)
    // This counts heap blocks only, while the other branch measures the whole process, so figures
    // are comparable only within one build.
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    // Freed memory can stay with the allocator and still count as resident; trimming first hands
    // back what it can.
    malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    long long size = 0, resident = 0;
    // The first two numbers in statm are the total and the resident size, both in pages, so the
    // result is multiplied by the page size.
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
#endif
}

TEST_F(CharacterViewTest, hostileCharacterFoldersStayWithinMemoryRateAndSizeWithOneLogLineEach) {
    // A sheet of 2048 × 2048 pixels: 64 frames of 32 × 2048 (256 KiB each).
    std::string sixtySteps;
    // Each step asks for a different number of frames of one sheet, 5 to 64. Kept separately they
    // would come to 2070 frames of 256 KiB, about 517 MiB, while the 64 distinct frames need only
    // 16 MiB.
    for (int i = 0; i < 60; ++i) {
        sixtySteps += std::string(i ? ", " : "") + R"({"file": "tall.png", "frames": )" +
                      std::to_string(5 + i) + R"(, "fps": 8})";
    }
    struct Case {
        const char* name;
        std::string manifest;
        int frameWidth;
        int frameHeight;
        int frames;
    };
    // Leaves the JSON object open, so each case adds its own fields and the closing braces.
    const auto head = [](int width, int height) {
        return R"({"name": "H", "credit": "t", "frameWidth": )" + std::to_string(width) +
               R"(, "frameHeight": )" + std::to_string(height);
    };
    const Case cases[] = {
        {"sixty steps",
         head(32, 2048) + R"(, "animations": {"resting": {"sequence": [)" + sixtySteps + "]}}}", 32,
         2048, 64},
        {"fps 1e300", head(8, 8) + R"(, "animations": {"resting":
            {"file": "tall.png", "frames": 4, "fps": 1e300}}})",
         8, 8, 4},
        {"scale 50", head(8, 8) + R"(, "scale": 50, "animations": {"resting":
            {"file": "tall.png", "frames": 4, "fps": 4}}})",
         8, 8, 4},
    };
    std::vector<std::string> logged;
    // The sink goes in before the characters load, so lines logged by the catalog are caught as
    // well as those logged while drawing.
    setSystemLogSink([&](std::string_view line) { logged.emplace_back(line); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the id "hostile" and the sheet name; clearing here also keeps frames
        // held for one case out of the next one's starting memory.
        CharacterFrames::clearCaches();
        logged.clear();
        testing::TempFolder folder;
        testing::writeText(folder / "hostile" / "manifest.json", c.manifest);
        testing::writeSheet(folder / "hostile" / "tall.png", c.frames, c.frameWidth, c.frameHeight);
        const auto characters = CharacterCatalog::load(folder.path());
        ASSERT_EQ(characters.size(), 1u);
        // The view finds its character by id in the catalog, so the hostile one has to replace the
        // bundled art.
        CharacterCatalog::replaceBundled(characters);

        const long long before = heldBytes();
        const long long firesBefore = SpriteLayer::timerFires();
        {
            QmlScene scene("Brimlatch.Companions", R"(
Item { width: 100; height: 100
    CharacterView { objectName: "view"; x: 34; y: 34; characterId: "hostile"; box: 32 }
})");
            ASSERT_TRUE(scene.root());
            auto* sprite = qobject_cast<SpriteLayer*>(find(scene.root(), "sprite"));
            // A sprite that is not running would hardly wake at all and would meet the rate limit
            // below without testing it.
            ASSERT_TRUE(sprite && sprite->isLive());
            // Twenty steps of 100 ms make the 2 s that the wake limit is based on, and each grab
            // makes the scene draw.
            for (int i = 0; i < 20; ++i) {
                actor.advance(std::chrono::milliseconds(100));
                scene.window().grabWindow();
            }
            // Measured while the scene is still alive, so the frames it holds are included.
            EXPECT_LE(heldBytes() - before, 30LL * 1024 * 1024) << "memory grew";
            // Two seconds at the fastest permitted rate, plus one for a wake that falls on the
            // edge of the interval.
            EXPECT_LE(SpriteLayer::timerFires() - firesBefore, 2 * CharacterCatalog::fastestFps + 1)
                << "woken in 2 s";
            const QRectF drawn =
                sprite->mapRectToScene(QRectF(0, 0, sprite->width(), sprite->height()));
            // However large a scale the manifest asks for, here 50, the box of 32 grows by no more
            // than the catalog's largest scale.
            EXPECT_LE(drawn.width(), 32 * CharacterCatalog::largestScale + 1e-9);
        }
        // Only lines that name this case's folder count. Exactly one is wanted: none would hide
        // the problem, and one per step or frame would flood the log.
        const auto mentions = std::count_if(logged.begin(), logged.end(), [&](const auto& line) {
            return line.find((folder / "hostile").string()) != std::string::npos;
        });
        EXPECT_EQ(mentions, 1) << (logged.empty() ? "" : logged.front());
    }
    // The sink refers to the local `logged`, so it is replaced before that vector goes out of
    // scope. The caches and the catalog are shared by the process and still hold the last hostile
    // character.
    setSystemLogSink({});
    CharacterFrames::clearCaches();
    testing::useBundledArt();
}

}  // namespace
}  // namespace brimlatch
