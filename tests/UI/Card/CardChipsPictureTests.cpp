// A picture of the header chips in every tone, open and closed, the answer
// receipts, the asked-again pill, pager dots, a half-filled arming bar, a
// helper list and the machine badge, on a plain and on a lit tile, for people
// to look at (build/<config>/screenshots/card-chips.png).
#include <gtest/gtest.h>
#include <QImage>

#include <filesystem>

#include "UI/Card/HeaderChips.hpp"
#include "UI/Latch/Figtree.hpp"
#include "tests/Support/BuildPaths.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/UI/Latch/FontFolders.hpp"
#include "tests/UI/Latch/QmlScene.hpp"

namespace {

// In an unnamed namespace, so that it stays local to this test and cannot clash with a function of
// the same name elsewhere. The walk goes through child items, as views made by repeaters are not
// QObject children.
QList<QQuickItem*> itemsNamed(QQuickItem* root, const QString& name) {
    QList<QQuickItem*> found;
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name) {
            found.append(child);
        }
        found.append(itemsNamed(child, name));
    }
    return found;
}

}  // namespace

// Asserts only that the scene loads, can be grabbed and is written to disk. No pixel is compared,
// so a changed look does not fail here and has to be seen in the picture.
TEST(CardChipsPicture, rendersOnPlainAndLitTiles) {
    brimlatch::testing::ManualMainActor actor;
    // The same moment as `now` in the scene. Measured from it, the cache chips have 30 s left (270
    // of 300), 3540 s left (60 of 3600) and a lifetime that ended 30 s ago (330 of 300).
    actor.setWallDate(brimlatch::Date::fromUnixSeconds(1'700'000'000));
    brimlatch::latch::Figtree::load(figtreeTestFolder());
    // The first argument becomes an import line, so the line break in it adds a second import.
    // Both tiles come from one component; leaving `lit` undefined gives the plain one. They are
    // 602 wide at x 12 and x 626, which leaves 12 between them and 12 at the right edge of 1240;
    // the height works out alike, as 12 + 536 + 12 = 560.
    QmlScene scene("Brimlatch.Card\nimport Brimlatch.Requests", R"(
Rectangle {
    width: 1240; height: 560
    color: LatchPalette.sheet
    component Sample: Item {
        id: tile
        property var lit: undefined
        width: 602; height: 536; y: 12
        Latch.litTile: lit !== undefined ? lit : null
        TileSurface { anchors.fill: parent; fill: tile.lit !== undefined ? tile.lit : LatchPalette.tile }
        Latch.panelContentWidth: 700
        Column {
            x: 16; y: 14; width: 570; spacing: 9
            Row {
                spacing: 8
                ContextChip { tokens: 100000; limit: 200000; pressable: true }
                ContextChip { tokens: 100000; limit: 200000; pressable: true; isOpen: true }
                ContextChip { tokens: 120000; limit: 200000; pressable: true; isOpen: true }
            }
            Row {
                spacing: 8
                ContextChip { tokens: 150000; limit: 200000; pressable: true }
                ContextChip { tokens: 150000; limit: 200000; pressable: true; isOpen: true }
                ContextChip { tokens: 170000; limit: 200000; pressable: true; isOpen: true }
            }
            Row {
                spacing: 10
                PromptCacheChip { lastRequestAt: 1700000000 - 270; ttl: 300; tokens: 150000; now: 1700000000 }
                PromptCacheChip { lastRequestAt: 1700000000 - 270; ttl: 300; tokens: 150000; now: 1700000000; isOpen: true }
                PromptCacheChip { lastRequestAt: 1700000000 - 60; ttl: 3600; tokens: 150000; now: 1700000000; isOpen: true }
            }
            Row {
                spacing: 10
                PromptCacheChip { lastRequestAt: 1700000000 - 330; ttl: 300; tokens: 150000; now: 1700000000 }
                PromptCacheChip { lastRequestAt: 1700000000 - 330; ttl: 300; tokens: 150000; now: 1700000000; isOpen: true }
            }
            AnswerReceiptChip { kind: RequestMarks.Allowed; text: "Allowed · Run npm test in the web folder" }
            AnswerReceiptChip { kind: RequestMarks.Denied; text: "Denied · Remove the build folder" }
            AnswerReceiptChip { width: 260; kind: RequestMarks.Allowed; text: "Allowed for this session · a summary far too long to fit here" }
            Row {
                spacing: 14
                AskedAgainPill { anchors.verticalCenter: parent.verticalCenter }
                AskPips { anchors.verticalCenter: parent.verticalCenter; index: 1; count: 4; color: LatchPalette.amber }
                MachineBadge { anchors.verticalCenter: parent.verticalCenter; name: "build-server-eu-west-1-rack-07-node-0042" }
                MachineBadge { anchors.verticalCenter: parent.verticalCenter; name: "box" }
            }
            ArmBar { objectName: "arm"; width: 570; color: LatchPalette.amber }
            RemoteAnswerNote { machine: "box"; signal: LatchPalette.amber }
            SubagentList {
                width: 570
                running: [
                    { "id": "a", "name": "Explore", "number": 1, "activity": "Reading UI/Card" },
                    { "id": "b", "name": "Explore", "number": 2, "activity": "Searching" },
                    { "id": "c", "name": "general-purpose", "job": "Review the diff" },
                    { "id": "d", "name": "Plan" },
                    { "id": "e", "name": "plan" }
                ]
                done: 2
                asking: ["b"]
                lit: "c"
                signal: LatchPalette.amber
            }
        }
    }
    Sample { x: 12 }
    Sample { x: 626; lit: LatchPalette.amber }
}
)");
    // Ends the test here if the QML did not load, since the root is walked next.
    ASSERT_TRUE(scene.root());
    // Each of the two tiles has a bar of this name, so every match is set and not just the first.
    // Without it the bars would not be drawn half filled.
    for (QQuickItem* bar : itemsNamed(scene.root(), "arm")) {
        bar->setProperty("progress", 0.5);
    }
    // Gives the new progress a chance to reach the scene before it is grabbed.
    scene.settle();
    // A failed grab comes back as a null image, which is caught before anything is written.
    const QImage picture = scene.window().grabWindow();
    ASSERT_FALSE(picture.isNull());
    const auto folder = brimlatch::testing::bundlePath().parent_path() / "screenshots";
    // QImage::save does not create folders. An existing folder is fine here, so the test can run
    // again and again.
    std::filesystem::create_directories(folder);
    const auto path = folder / "card-chips.png";
    // The format follows from the .png suffix, and a picture from an earlier run is overwritten. A
    // failed write is reported only by the return value, hence the expectation.
    EXPECT_TRUE(picture.save(QString::fromStdString(path.string())));
}
