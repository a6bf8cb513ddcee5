// The companion setting as the pickers show it, the grid's choose moment on
// the shared picker state, the tiles' looks, the usage face's figures and
// the captions, offscreen with the bundled characters.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>

#include <chrono>
#include <map>
#include <memory>
#include <string_view>
#include <utility>

#include "Characters/Companions/CompanionMoods.hpp"
#include "Characters/Companions/UsageFaceFigures.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "UI/Companions/AccountPickerModel.hpp"
#include "UI/Companions/CharacterSource.hpp"
#include "UI/Companions/CompanionSelection.hpp"
#include "UI/Latch/EscapeCloses.hpp"
#include "UI/Latch/Figtree.hpp"
#include "UI/Latch/FocusVisibility.hpp"
#include "UI/Pickers/NotchPickers.hpp"
#include "tests/Support/BuildPaths.hpp"
#include "tests/Support/ItemTree.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/UI/Companions/CharacterFixtures.hpp"
#include "tests/UI/Latch/FontFolders.hpp"
#include "tests/UI/Latch/QmlScene.hpp"

namespace brimlatch {
namespace {

using namespace std::chrono_literals;

// Returns null for an item that exists but is hidden, so in these tests a null result means "not
// shown" and EXPECT_FALSE(find(...)) checks visibility, not existence.
QQuickItem* find(QQuickItem* item, const QString& name) {
    return testing::findItem(item, name, testing::ItemVisibility::shownOnly);
}

// The pickers read state that belongs to the whole process: the stored setting, the shared picker
// state, the character catalog and the Escape monitor factory. The fixture resets these before and
// after each test, so a new test that changes another shared value must restore it here too.
class CompanionPickerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        latch::Figtree::load(figtreeTestFolder());
        // No monitor is made, so an open popup does not listen to the system's input during a
        // test. TearDown puts the system factory back.
        latch::EscapeCloses::setMonitorFactory(
            []() -> std::unique_ptr<InputMonitor> { return nullptr; });
        testing::useBundledArt();
        UserDefaults::standard().remove(CompanionPicking::settingKey);
        NotchPickerState::shared().dismiss();
    }
    void TearDown() override {
        // Closing the grid commits a choice that is still playing, so this has to come before the
        // setting is removed below. The other way round, a late commit would leave an id stored
        // for the next test.
        NotchPickerState::shared().dismiss();
        scene.reset();
        // Items given to deleteLater stay alive until this event reaches them. Delivering it here
        // ends them while the state they read is still the state of this test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        UserDefaults::standard().remove(CompanionPicking::settingKey);
        // A test may have emptied the catalog with replaceBundled, so the bundled characters are
        // put back.
        testing::useBundledArt();
        latch::EscapeCloses::setMonitorFactory([] { return InputMonitor::system(); });
    }

    // ASSERT_TRUE returns from this helper only; the calling test carries on after a failed load.
    void load(const QByteArray& body) {
        scene = std::make_unique<QmlScene>("Brimlatch.Companions", body);
        ASSERT_TRUE(scene->root());
    }

    // The clock on which choose clips run: time moves only through advance(). Declared before the
    // scene, so it is destroyed after it.
    testing::ManualMainActor actor;
    std::unique_ptr<QmlScene> scene;
};

// One picker stays loaded through all the cases, so each case also checks that it follows a change
// of the setting and does not only read it once at creation.
TEST_F(CompanionPickerTest, thePickerReadsTheStoredChoiceAndFallsBackWithoutRewritingIt) {
    load("Item { width: 200; height: 40\n CompanionPicker { } }");
    auto* picker = scene->item("companionPicker");
    const auto value = [&] { return find(picker, "value")->property("text").toString(); };
    const auto thumbnail = [&] { return find(picker, "thumbnail") != nullptr; };
    // Builds a new payload at each call, which gives the selection a grid would have if it opened
    // now. It is checked beside the picker's own text because the two must agree on the fallback.
    const auto selectedInGrid = [] {
        const auto payload = CompanionPicking::payload();
        return std::get<NotchPickerState::companions>(payload).grid.selectedID;
    };
    auto& defaults = UserDefaults::standard();

    // SetUp removed the setting, so this is what a user sees who has never chosen: Wick, with no
    // id stored.
    EXPECT_EQ(value(), "Wick");
    EXPECT_TRUE(thumbnail());
    EXPECT_EQ(selectedInGrid(), "wick");

    struct Case {
        const char* stored;
        const char* shown;
        bool hasThumbnail;
        const char* gridSelects;
    };
    // The first two choices are not characters and so have a name but no thumbnail. The last id
    // belongs to no bundled character: the picker and the grid both fall back to Wick for it.
    const Case cases[] = {{"usage", "Usage ring", false, "usage"},
                          {"none", "None", false, "none"},
                          {"glim", "Glim", true, "glim"},
                          {"gone", "Wick", true, "wick"}};
    for (const auto& c : cases) {
        defaults.setString(CompanionPicking::settingKey, c.stored);
        QmlScene::settle();
        EXPECT_EQ(value(), c.shown) << c.stored;
        EXPECT_EQ(thumbnail(), c.hasThumbnail) << c.stored;
        EXPECT_EQ(selectedInGrid(), c.gridSelects) << c.stored;
    }
    // The loop ended on the unknown id. Showing Wick in its place must not write "wick", or the
    // user's choice would be lost for good if that character came back.
    EXPECT_EQ(defaults.string(CompanionPicking::settingKey), "gone") << "a stale id stays";

    // With an empty catalog there is no character to fall back to. The picker shows a dash, while
    // the grid keeps the stored id as it is.
    CharacterCatalog::replaceBundled({});
    defaults.setString(CompanionPicking::settingKey, "other");
    QmlScene::settle();
    EXPECT_EQ(value(), "-");
    EXPECT_EQ(selectedInGrid(), "other");
}

// Works by comparison: each character is first drawn by a picker made after the choice, then one
// long-lived picker must give the same pixels after every change.
TEST_F(CompanionPickerTest, theThumbnailRedrawsTheNewlyChosenCharacter) {
    // The thumbnail's pixels, as the window draws them.
    const auto thumbnail = [](QmlScene& scene) {
        auto* item = find(scene.root(), "thumbnail");
        EXPECT_TRUE(item);
        // Aligned outwards to whole pixels, because the mapped rectangle may start between two. A
        // null rectangle would copy the whole window, but the expectation above has failed by
        // then.
        const QRect area =
            item ? item->mapRectToScene(QRectF(0, 0, 14, 14)).toAlignedRect() : QRect();
        // Both sides are brought to one pixel format, since images in different formats do not
        // compare as equal.
        return scene.window().grabWindow().copy(area).convertToFormat(QImage::Format_RGB32);
    };
    // The plain black ground is the same in each scene, so a difference in the pixels can come
    // only from the thumbnail.
    const QByteArray body =
        "Rectangle { width: 200; height: 40; color: \"black\"\n"
        " CompanionPicker { } }";
    auto& defaults = UserDefaults::standard();
    // Each character drawn by a picker made after it was chosen.
    std::map<std::string, QImage> fresh;
    for (const char* id : {"wick", "bit", "glim"}) {
        defaults.setString(CompanionPicking::settingKey, id);
        // Lives for one pass of the loop, so no picker here ever sees a second choice.
        QmlScene made("Brimlatch.Companions", body);
        fresh[id] = thumbnail(made);
    }
    // Guards the rest of the test: if these characters drew alike, a thumbnail that never changed
    // could still match the next image.
    ASSERT_NE(fresh["wick"], fresh["bit"]);
    ASSERT_NE(fresh["bit"], fresh["glim"]);

    defaults.setString(CompanionPicking::settingKey, "wick");
    load(body);
    EXPECT_EQ(thumbnail(*scene), fresh["wick"]);
    // Ends on the character it started with, so going back to one drawn earlier is covered as
    // well.
    for (const char* id : {"bit", "glim", "wick"}) {
        defaults.setString(CompanionPicking::settingKey, id);
        QmlScene::settle();
        EXPECT_EQ(thumbnail(*scene), fresh[id]) << "after choosing " << id;
    }
}

TEST_F(CompanionPickerTest, committingTheStoredIdWritesNothingAndAnotherWritesOnce) {
    auto& defaults = UserDefaults::standard();
    int writes = 0;
    // Counts notifications, which stand for writes here. The handle is held in a local for the
    // whole of the test.
    auto watch = defaults.observe(CompanionPicking::settingKey, [&] { ++writes; });
    defaults.setString(CompanionPicking::settingKey, "wick");
    // The write that sets the scene may itself have been counted, so counting starts again from
    // here.
    writes = 0;
    // The id is the one already stored, so select must leave the setting alone and wake no
    // observer.
    CompanionPicking::select("wick", "test");
    EXPECT_EQ(writes, 0);
    CompanionPicking::select("bit", "test");
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(defaults.string(CompanionPicking::settingKey), "bit");
}

// Follows a choice from end to end: the picker opens the grid through the host's shared state, a
// tile's activation passes its id and clip length to chooseCompanion, and the setting is written
// only when that time has run out. The bar is a separate layer that knows the choice only through
// the setting.
TEST_F(CompanionPickerTest, theGridPlaysTheChooseClipThenCommitsAndTheBarChanges) {
    load(R"(
import Brimlatch.Notch
Item {
    width: 400; height: 400
    CompanionPicker { id: picker; x: 150; y: 350; pickers: host.pickers }
    CharacterLayer { objectName: "bar"; x: 10; y: 10; box: 32 }
    NotchPickerHost {
        id: host
        objectName: "host"
        anchors.fill: parent
        companionTile: CompanionTile {
            required property var modelData
            objectName: "tile:" + modelData.id
            choice: modelData
            isChoosing: host.pickers.choosingID === modelData.id
            isSelected: (host.pickers.choosingID || host.pickers.selectedID) === modelData.id
            onActivated: host.pickers.chooseCompanion(modelData.id, CompanionSelection.chooseSeconds(modelData.id))
        }
    }
}
)");
    const auto barCharacter = [&] {
        return find(scene->item("bar"), "character")->property("characterId").toString();
    };
    EXPECT_EQ(barCharacter(), "wick");
    scene->click(scene->item("companionPicker"));
    auto* grid = find(scene->root(), "gridPopup");
    ASSERT_TRUE(grid);
    for (const char* id : {"usage", "none", "wick", "bit", "glim"}) {
        EXPECT_TRUE(find(grid, QString("tile:") + id)) << id;
    }
    // Nothing is stored, yet the grid marks the fallback character as selected.
    EXPECT_TRUE(find(grid, "tile:wick")->property("isSelected").toBool());

    // Wick's celebration: a jump of 4 frames at 8 fps twice, then 2 at 4 fps.
    const double seconds = CompanionChooseClip::seconds(CompanionChoice::of(testing::art("wick")));
    // Traced: 4 frames at 8 fps take 0.5 s, twice makes 1 s, and 2 frames at 4 fps add 0.5 s.
    EXPECT_DOUBLE_EQ(seconds, 1.5);
    // Another character is stored first. Without it the bar would show Wick before and after, and
    // the commit could not be seen.
    UserDefaults::standard().setString(CompanionPicking::settingKey, "glim");
    QmlScene::settle();
    auto* tile = find(grid, "tile:wick");
    scene->click(tile);
    EXPECT_TRUE(tile->property("isChoosing").toBool());
    // The count moves when the choose moment starts, not when the choice is stored.
    EXPECT_EQ(tile->property("playCount").toInt(), 1);
    EXPECT_EQ(find(tile, "face")->property("mood").toString(), "celebrating");
    // One millisecond short of the 1.5 s clip: the old choice must still be stored. The next step
    // of 1 ms reaches the end exactly.
    actor.advance(1499ms);
    QmlScene::settle();
    EXPECT_EQ(UserDefaults::standard().string(CompanionPicking::settingKey), "glim");
    actor.advance(1ms);
    QmlScene::settle();
    EXPECT_EQ(UserDefaults::standard().string(CompanionPicking::settingKey), "wick");
    // The commit also closes the grid, so the popup is no longer shown.
    EXPECT_FALSE(find(scene->root(), "gridPopup"));
    EXPECT_EQ(barCharacter(), "wick");
    // A write that does not come from the grid has to reach the bar in the same way.
    UserDefaults::standard().setString(CompanionPicking::settingKey, "bit");
    QmlScene::settle();
    EXPECT_EQ(barCharacter(), "bit");
}

TEST_F(CompanionPickerTest,
       eachChooseMomentRestartsTheClipAndACharacterWithoutCelebrationPlaysActive) {
    load(R"(
Item {
    width: 200; height: 80
    CompanionTile { objectName: "tile"; choice: ({ id: "bit", name: "Bit" }) }
})");
    auto* tile = scene->item("tile");
    auto* face = find(tile, "face");
    auto* source = face->property("source").value<CharacterSource*>();
    ASSERT_TRUE(source);
    const auto token = [&] { return source->token().toStdString(); };
    EXPECT_EQ(face->property("mood").toString(), "resting");
    // Two rises with a fall between them. Settling after each lets the tile see every change, as
    // the fall is what makes the second rise a new moment.
    for (bool choosing : {true, false, true}) {
        tile->setProperty("isChoosing", choosing);
        QmlScene::settle();
    }
    // Only the rises count; the fall in the middle adds nothing.
    EXPECT_EQ(tile->property("playCount").toInt(), 2);
    // Bit has no celebration, so its active mood plays in the choose moment instead.
    EXPECT_EQ(face->property("mood").toString(), "active");
    EXPECT_EQ(token(), "bit|active|4|2");
    // The wait before the commit is the length of the clip that really plays, here the active one.
    EXPECT_DOUBLE_EQ(CompanionChooseClip::seconds(CompanionChoice::of(testing::art("bit"))), 0.5);
    // A choice without a character has no clip to wait for, so its time is zero.
    EXPECT_EQ(CompanionChooseClip::seconds(CompanionChoice::noneChoice()), 0);
}

// The three tiles show the same character and differ only in one flag, so any difference in look
// comes from that flag.
TEST_F(CompanionPickerTest, aForcedHoverShowsTheHoveredLookWithoutAPointer) {
    load(R"(
Item {
    width: 200; height: 80
    CompanionTile { objectName: "plain"; choice: ({ id: "wick", name: "Wick" }) }
    CompanionTile { objectName: "hovered"; x: 60; forceHover: true; choice: ({ id: "wick", name: "Wick" }) }
    CompanionTile { objectName: "selected"; x: 120; isSelected: true; choice: ({ id: "wick", name: "Wick" }) }
})");
    // Gathers the fill's opacity, the colour of the name and the mood of the face, read from the
    // items that draw them.
    const auto look = [&](const char* name) {
        auto* tile = scene->item(name);
        return std::tuple(find(tile, "notchBackground")->property("color").value<QColor>().alpha(),
                          find(tile, "name")->property("color").value<QColor>(),
                          find(tile, "face")->property("mood").toString());
    };
    const auto [plainFill, plainInk, plainMood] = look("plain");
    const auto [hoverFill, hoverInk, hoverMood] = look("hovered");
    const auto [selectedFill, selectedInk, selectedMood] = look("selected");
    // The fill grows in steps: fully clear at rest, faint under the pointer, stronger when
    // selected.
    EXPECT_EQ(plainFill, 0);
    EXPECT_GT(hoverFill, 0);
    EXPECT_LT(hoverFill, selectedFill);
    EXPECT_EQ(hoverInk, selectedInk) << "text1 when hovered or selected";
    EXPECT_NE(plainInk, hoverInk);
    EXPECT_EQ(plainMood, "resting");
    // Hovering wakes the face as well as lighting the tile.
    EXPECT_EQ(hoverMood, "active");
}

// Here the tile gets only the shared state and works out its own flags: a choice that is playing
// wins, otherwise the stored one, otherwise the fallback.
TEST_F(CompanionPickerTest, theFooterGridTileSelectsWhatPlaysElseWhatIsStoredAndCommitsAfterIt) {
    load(R"(
import Brimlatch.Notch
Item {
    width: 400; height: 400
    CompanionPicker { x: 150; y: 350; pickers: host.pickers }
    NotchPickerHost {
        id: host
        anchors.fill: parent
        companionTile: CompanionGridTile { pickers: host.pickers }
    }
}
)");
    auto& defaults = UserDefaults::standard();
    scene->click(scene->item("companionPicker"));
    ASSERT_TRUE(find(scene->root(), "gridPopup"));
    // Found afresh each time: the host may make a new popup as the state
    // changes.
    const auto tile = [&](const char* id) {
        return find(scene->root(), QString("gridTile:") + id);
    };
    const auto flags = [&](const char* id) {
        auto* found = tile(id);
        if (!found) {
            // ASSERT macros cannot be used in a lambda that returns a value, so a missing tile is
            // reported this way and both flags come back false instead of a null being read.
            ADD_FAILURE() << "no tile " << id;
            return std::pair(false, false);
        }
        return std::pair(found->property("isSelected").toBool(),
                         found->property("isChoosing").toBool());
    };
    for (const char* id : {"usage", "none", "wick", "bit", "glim"}) {
        ASSERT_TRUE(tile(id)) << id;
        EXPECT_EQ(tile(id)->property("chrome").toString(), "notch");
        EXPECT_FALSE(tile(id)->property("forceHover").toBool());
        // The string_view makes this compare characters; two plain char pointers would compare
        // addresses.
        EXPECT_EQ(flags(id), std::pair(std::string_view(id) == "wick", false))
            << id << ": nothing stored selects wick";
    }

    // Bit has no celebration: its active clip, half a second, plays first.
    scene->click(tile("bit"));
    // While the clip plays the tile is selected and choosing at once, though nothing has been
    // stored. Wick, the fallback, has to give up its selection in the meantime so that only one
    // tile looks chosen.
    EXPECT_EQ(flags("bit"), std::pair(true, true));
    EXPECT_EQ(flags("wick"), std::pair(false, false));
    EXPECT_EQ(find(tile("bit"), "face")->property("mood").toString(), "active");
    // 1 ms before the half second is over, so the setting must still be unset.
    actor.advance(499ms);
    QmlScene::settle();
    EXPECT_EQ(defaults.string(CompanionPicking::settingKey), "");
    actor.advance(1ms);
    QmlScene::settle();
    EXPECT_EQ(defaults.string(CompanionPicking::settingKey), "bit");
    EXPECT_FALSE(find(scene->root(), "gridPopup"));

    // Closing the grid while a choice plays commits it at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    scene->click(scene->item("companionPicker"));
    QmlScene::settle();
    ASSERT_TRUE(find(scene->root(), "gridPopup"));
    // Reopened with nothing playing, so the selection comes from the setting alone.
    EXPECT_EQ(flags("bit"), std::pair(true, false)) << "the stored choice";
    scene->click(tile("wick"));
    EXPECT_EQ(flags("wick"), std::pair(true, true));
    EXPECT_EQ(flags("bit"), std::pair(false, false));
    // The clock has not moved since the click. The write must therefore come from the dismissal,
    // not from the end of the clip.
    NotchPickerState::shared().dismiss();
    QmlScene::settle();
    EXPECT_EQ(defaults.string(CompanionPicking::settingKey), "wick");
}

// The ring needs two things at once: the tile has active focus, and the last input was the
// keyboard. The steps below change one of them at a time.
TEST_F(CompanionPickerTest, theSettingsLookRingsKeyboardFocusOnlyNeverAClickedTile) {
    load(R"(
Item {
    width: 200; height: 80
    CompanionTile { objectName: "first"; x: 20; y: 10; chrome: "settings"; choice: ({ id: "wick", name: "Wick" }) }
    CompanionTile {
        objectName: "second"; x: 100; y: 10; chrome: "settings"; choice: ({ id: "none", name: "None" })
        property int presses: 0
        onActivated: presses += 1
    }
})");
    auto& window = scene->window();
    window.requestActivate();
    // Activation is answered by the platform later and may need asking again, so it is retried up
    // to 200 times. Key handling and active focus below depend on the window having focus.
    for (int i = 0; i < 200 && QGuiApplication::focusWindow() != &window; ++i) {
        window.requestActivate();
        QmlScene::settle();
    }
    ASSERT_EQ(QGuiApplication::focusWindow(), &window);
    // Shared by the whole process, so an earlier test may have left it set to keyboard.
    latch::FocusVisibility::shared().setFromKeyboard(false);
    auto* first = scene->item("first");
    auto* second = scene->item("second");
    const auto key = [&](int code) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
        // Sent to the window and not to a tile, so that the window passes it to whatever has
        // focus, as it would a real key.
        QCoreApplication::sendEvent(&window, &press);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &release);
        QmlScene::settle();
    };
    const auto ring = [&](QQuickItem* tile) { return find(tile, "tileFocusRing") != nullptr; };

    first->forceActiveFocus(Qt::MouseFocusReason);
    QmlScene::settle();
    EXPECT_TRUE(first->hasActiveFocus());
    EXPECT_FALSE(ring(first)) << "focus, but not by keyboard";
    // This key moves no focus and presses no tile. It shows that any key press is enough to bring
    // out the ring on the tile that already has focus.
    key(Qt::Key_A);
    EXPECT_TRUE(ring(first));
    EXPECT_FALSE(ring(second)) << "no focus, no ring";
    scene->click(first);
    EXPECT_TRUE(first->hasActiveFocus());
    EXPECT_FALSE(ring(first)) << "a click hides the ring, the focus stays";
    // Tab moves the focus on, and the ring moves with it: the first tile loses its ring because it
    // lost focus.
    key(Qt::Key_Tab);
    EXPECT_TRUE(second->hasActiveFocus());
    EXPECT_TRUE(ring(second));
    EXPECT_FALSE(ring(first));
    key(Qt::Key_Space);
    EXPECT_EQ(second->property("presses").toInt(), 1)
        << "a focused tile is pressed from the keyboard";
}

TEST(UsageFace, theArcAndNumberFollowTheWindowAndItsAccount) {
    struct Case {
        std::optional<double> percent;
        UsageProvider provider;
        double fraction;
        int number;
    };
    // Codex shows what is left and Claude what is used, so 30 gives 0.7 and 70 for Codex. The arc
    // is held between 0.02 and 1: 0.5 used still draws 0.02, and 130 draws a full ring. Without a
    // window the arc is 0.34.
    const Case cases[] = {
        {30, UsageProvider::codex, 0.7, 70},      {0.5, UsageProvider::claude, 0.02, 0},
        {100, UsageProvider::claude, 1, 100},     {130, UsageProvider::claude, 1, 100},
        {-5, UsageProvider::codex, 1, 100},       {-5, UsageProvider::claude, 0.02, 0},
        {99.6, UsageProvider::claude, 0.996, 99}, {std::nullopt, UsageProvider::claude, 0.34, 0}};
    for (const auto& c : cases) {
        std::optional<QuotaWindow> window;
        if (c.percent) {
            window = QuotaWindow{};
            window->usagePercent = *c.percent;
        }
        const auto display = UsageFace::display(c.provider);
        EXPECT_NEAR(UsageFace::fraction(window, display), c.fraction, 1e-9)
            << c.percent.value_or(-1);
        // There is no number to check without a window. Rounding down keeps 99.6 at 99, so 100
        // appears only when the limit is really reached.
        if (window) {
            EXPECT_EQ(shownNumber(*window, display, UsageRounding::down), c.number) << *c.percent;
        }
    }
}

TEST_F(CompanionPickerTest, theUsageFaceWithoutAStoreDrawsAHalfPlaceholderArcAndNoNumber) {
    load("Item { width: 40; height: 40\n UsageFace { objectName: \"face\" } }");
    auto* face = scene->item("face");
    // The same arc as for a missing window, and here too no number is drawn over it.
    EXPECT_DOUBLE_EQ(face->property("fraction").toDouble(), 0.34);
    EXPECT_FALSE(find(face, "number"));
    // These three properties take the place of a store: 30 percent used, counted as Codex, leaves
    // 0.7 and the number 70.
    face->setProperty("hasWindow", true);
    face->setProperty("usagePercent", 30);
    face->setProperty("isCodex", true);
    QmlScene::settle();
    EXPECT_DOUBLE_EQ(face->property("fraction").toDouble(), 0.7);
    EXPECT_EQ(find(face, "number")->property("text").toString(), "70");
}

TEST_F(CompanionPickerTest, captionsSayWhatAChoiceDoesInTheNotchInEachMood) {
    const auto wick = CompanionChoice::of(testing::art("wick"));
    const auto bit = CompanionChoice::of(testing::art("bit"));
    // A mood the character has no art for is named by its label, and the caption says that the
    // notch stays idle. The label for celebrating is "Done".
    EXPECT_EQ(CompanionMoods::caption(bit, CharacterMood::question),
              "Bit has nothing to show for Question, so the notch keeps it idle.");
    EXPECT_EQ(CompanionMoods::caption(bit, CharacterMood::celebrating),
              "Bit has nothing to show for Done, so the notch keeps it idle.");
    EXPECT_EQ(CompanionMoods::caption(bit, CharacterMood::alert),
              "Bit sits in the right wing of the notch and reacts to your sessions.");
    // Wick has art for every mood, and the two choices without a character ignore the mood, so
    // each caption stays the same throughout.
    for (const auto mood : CompanionMoods::order) {
        EXPECT_EQ(CompanionMoods::caption(wick, mood),
                  "Wick sits in the right wing of the notch and reacts to your sessions.");
        EXPECT_EQ(CompanionMoods::caption(CompanionChoice::noneChoice(), mood),
                  "Nothing is drawn in the right wing of the notch.");
        EXPECT_EQ(CompanionMoods::caption(CompanionChoice::usageChoice(), mood),
                  "The quota ring sits in the right wing of the notch. It does not react to "
                  "sessions.");
    }
    EXPECT_TRUE(CompanionMoods::has(CharacterMood::failed, testing::art("wick")));
    EXPECT_FALSE(CompanionMoods::has(CharacterMood::failed, testing::art("bit")));
    const char* labels[] = {"Idle", "Working", "Needs you", "Question", "Done", "Failed"};
    // The labels are listed in the same sequence as CompanionMoods::order, so a change to that
    // order has to be made in both places.
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_STREQ(CompanionMoods::label(CompanionMoods::order[i]), labels[i]);
    }
    const auto all = CompanionChoices::all(testing::bundledArt());
    std::vector<std::string> ids;
    for (const auto& choice : all) {
        ids.push_back(choice.id);
    }
    // The two choices that are not characters come first, then the bundled characters. Order
    // matters, since a reordered list fails this comparison.
    EXPECT_EQ(ids, (std::vector<std::string>{"usage", "none", "wick", "bit", "glim"}));
}

TEST_F(CompanionPickerTest, theAccountPickerOffersClaudeCodexAndBoth) {
    AccountPickerModel model;
    EXPECT_FALSE(model.hasStore());
    // With no store and no selection attached there is nothing to name, hence the dash.
    EXPECT_EQ(model.value(), "-");
    std::string selection = "codex";
    // The model gets a way to read and a way to write and keeps no choice of its own to fall out
    // of step: after a row is chosen below, its value is read back from this variable.
    model.setSelection({[&] { return selection; }, [&](const std::string& v) { selection = v; }});
    EXPECT_EQ(model.value(), "Codex");
    model.press();
    const auto& payload = NotchPickerState::shared().payload();
    // Stops the test here when press() opened nothing, because the next line reads through the
    // optional.
    ASSERT_TRUE(payload);
    const auto& rows = std::get<NotchPickerState::list>(*payload).rows;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].title, "Claude");
    EXPECT_EQ(rows[1].title, "Codex");
    EXPECT_EQ(rows[2].title, "Both");
    EXPECT_TRUE(rows[1].isSelected);
    EXPECT_EQ(NotchPickerState::shared().openID(), "account");
    // Runs the row's own action, as a click would; it writes the id "both" through the setter
    // given above.
    rows[2].choose();
    EXPECT_EQ(selection, "both");
    EXPECT_EQ(model.value(), "Both");
}

}  // namespace
}  // namespace brimlatch
