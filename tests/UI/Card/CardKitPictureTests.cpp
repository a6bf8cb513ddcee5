// A picture of the card kit for people to look at, written beside the build:
// every glyph, disc and chip per row state, and the tile surface in each
// rendition. The test reads the picture's pixels where colours must be.
#include <gtest/gtest.h>
#include <QImage>

#include <filesystem>
#include <iostream>

#include "UI/Latch/Palette.hpp"
#include "tests/Support/BuildPaths.hpp"
#include "tests/Support/ItemTree.hpp"
#include "tests/UI/Latch/QmlScene.hpp"

using brimlatch::latch::Palette;

namespace {

// Compares red, green and blue one by one and ignores alpha. With the default tolerance a channel
// wanted at 100 passes from 88 to 112; one channel outside its range is enough to fail.
bool near(const QColor& seen, const QColor& wanted, int tolerance = 12) {
    return std::abs(seen.red() - wanted.red()) <= tolerance &&
           std::abs(seen.green() - wanted.green()) <= tolerance &&
           std::abs(seen.blue() - wanted.blue()) <= tolerance;
}

/// Whether some pixel of the named item's frame in the picture is near `wanted`.
bool shows(const QImage& picture, QQuickItem* root, const char* name, const QColor& wanted,
           int tolerance = 12) {
    QQuickItem* item = brimlatch::testing::findItem(root, QString::fromLatin1(name));
    if (!item) {
        // Recorded as a failure besides returning false. Otherwise a check that a colour is absent
        // would pass when the item itself is missing or renamed.
        ADD_FAILURE() << "no item named " << name;
        return false;
    }
    // The frame is widened to whole pixels and then clipped to the picture, so no pixel outside it
    // is read. An item wholly outside leaves an empty frame, the loops do not run and the answer
    // is false. Scene units are used as pixel positions directly.
    const QRect frame = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()))
                            .toAlignedRect()
                            .intersected(picture.rect());
    // QRect's bottom() and right() are the last pixels inside the frame, hence <= in both loops.
    for (int y = frame.top(); y <= frame.bottom(); ++y) {
        for (int x = frame.left(); x <= frame.right(); ++x) {
            if (near(picture.pixelColor(x, y), wanted, tolerance)) {
                return true;
            }
        }
    }
    return false;
}

TEST(CardKitPicture, everyStateAndRenditionIsDrawnInItsColours) {
    // The rows run through states 0 to 6 with animation off, so that the grab does not depend on
    // its moment. The tile's index encodes its look: 4 and up are smoked, odd ones are green, and
    // a remainder of 2 or 3 by 4 means hovered. So tile5 is smoked, green and not hovered, and
    // tile2 is solid, plain and hovered. The checks below rely on this numbering.
    QmlScene scene("Brimlatch.Card", R"(
Rectangle {
    width: 640; height: 540
    color: LatchPalette.sheet
    Column {
        x: 16; y: 16; spacing: 10
        Repeater {
            model: 7
            delegate: Row {
                required property int index
                spacing: 14
                height: 40
                RowSurface {
                    width: 260; height: 40; rowState: index; isHovering: index === 5
                    objectName: "surface" + index
                    Row {
                        x: 12; anchors.verticalCenter: parent.verticalCenter; spacing: 14
                        StateGlyph {
                            objectName: "glyph" + index
                            anchors.verticalCenter: parent.verticalCenter
                            size: 18; rowState: index; animated: false
                            progress: index === 2 ? 0.3 : undefined
                        }
                        StateChip {
                            anchors.verticalCenter: parent.verticalCenter
                            rowState: index
                            label: ["Needs you", "Question", "Working", "Failed", "Done", "Done", "Idle"][index]
                            words: ["", "", "", "", "", "Done · 3 min ago", "Idle"][index]
                        }
                    }
                }
                StateDisc { width: 22; height: 22; kind: index % 2 === 0 ? StateDisc.Done : StateDisc.Failed; anchors.verticalCenter: parent.verticalCenter }
                WaitingCount { objectName: "count" + index; anchors.verticalCenter: parent.verticalCenter; count: [1, 12, 3, 137, 9, 2, 4][index]; kind: index % 4; showsSymbol: index < 4 }
                AgentMark { anchors.verticalCenter: parent.verticalCenter; size: 18; brand: ["claude", "codex", "cursor", "gemini", "qwen", "opencode", "pi"][index] }
                AgentIcon { anchors.verticalCenter: parent.verticalCenter; width: 18; height: 18; brand: index === 6 ? "nobody" : "" }
                PlanRing { anchors.verticalCenter: parent.verticalCenter; size: 30; fraction: index === 6 ? undefined : index / 6; label: index === 6 ? "" : index + "/6"; animated: false }
            }
        }
    }
    Grid {
        x: 16; y: 384; columns: 4; spacing: 16
        Repeater {
            model: 8
            delegate: Item {
                required property int index
                readonly property bool smoked: index >= 4
                width: 130; height: 60
                Latch.panelGlass: smoked ? "blur" : ""
                TileSurface {
                    objectName: "tile" + index
                    anchors.fill: parent
                    fill: index % 2 === 1 ? LatchPalette.green : LatchPalette.tile
                    isHovering: index % 4 >= 2
                }
                LatchText {
                    x: 12; y: 8
                    text: (parent.smoked ? "smoked" : "solid") + (index % 2 ? " coloured" : " plain") + (index % 4 >= 2 ? " hovered" : "")
                    textStyle: TextStyle.Footnote
                    color: Latch.text2
                }
            }
        }
    }
}
)");
    ASSERT_TRUE(scene.root());
    // Bindings and layout must come to rest before the grab, as every later check reads this one
    // picture.
    QmlScene::settle();
    QImage picture = scene.window().grabWindow();
    ASSERT_FALSE(picture.isNull());
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    const auto folder = brimlatch::testing::bundlePath().parent_path() / "screenshots";
    // Succeeds as well when the folder is left from an earlier run.
    std::filesystem::create_directories(folder);
    const auto file = folder / "card-kit.png";
    EXPECT_TRUE(picture.save(QString::fromStdString(file.string())));
    std::cout << "the card kit's picture: " << file.string() << "\n";

    struct Glyph {
        int state;
        QColor colour;
    };
    // States 0 to 4 each have a colour of their own. States 5 and 6 are both grey and are checked
    // apart from these.
    const Glyph glyphs[] = {
        {0, Palette::amber()}, {1, Palette::iris()},  {2, Palette::azure()},
        {3, Palette::red()},   {4, Palette::green()},
    };
    for (const auto& glyph : glyphs) {
        SCOPED_TRACE(glyph.state);
        // Kept in a local so that the pointer from c_str() stays valid through the call.
        const std::string name = "glyph" + std::to_string(glyph.state);
        EXPECT_TRUE(shows(picture, scene.root(), name.c_str(), glyph.colour)) << file;
    }
    // The read check is grey, not green; the idle ring grey too.
    EXPECT_FALSE(shows(picture, scene.root(), "glyph5", Palette::green())) << file;
    // A tolerance of 20 takes red and green from 132 to 172 and blue from 137 to 177, which still
    // shuts out the signal colours.
    EXPECT_TRUE(shows(picture, scene.root(), "glyph6", QColor::fromRgb(152, 152, 157), 20)) << file;
    // Row 0 shows a count of kind 0 and row 3 one of kind 3, so these two lines tie the kinds to
    // green and amber.
    EXPECT_TRUE(shows(picture, scene.root(), "count0", Palette::green())) << file;
    EXPECT_TRUE(shows(picture, scene.root(), "count3", Palette::amber())) << file;
    // A coloured solid tile is its colour; a coloured smoked one too, at 94 %.
    EXPECT_TRUE(shows(picture, scene.root(), "tile1", Palette::green())) << file;
    // At 94 % the backdrop can shift a channel by up to 6 % of 255, about 15. The default 12 could
    // miss that; 24 leaves room.
    EXPECT_TRUE(shows(picture, scene.root(), "tile5", Palette::green(), 24)) << file;
    EXPECT_TRUE(shows(picture, scene.root(), "tile0", Palette::tile(), 3)) << file;
    // The smoked plain tile is darkened glass, not the solid tile's grey.
    const auto centre = [&](const char* name) {
        QQuickItem* tile = brimlatch::testing::findItem(scene.root(), QString::fromLatin1(name));
        // Reads halfway across but only 8 above the bottom edge: in a tile of 130 by 60 that is
        // the point (65, 52), well below the label that starts at y 8. A point on the label would
        // give the text's colour.
        return picture.pixelColor(
            tile->mapToScene(QPointF(tile->width() / 2, tile->height() - 8)).toPoint());
    };
    // The same point and the same margin of 3 are used for both tiles, so the pair shows that the
    // smoked tile really differs and not that the reading is loose.
    EXPECT_TRUE(near(centre("tile0"), Palette::tile(), 3)) << file;
    EXPECT_FALSE(near(centre("tile4"), Palette::tile(), 3)) << file;
    // Hovering lightens a plain tile.
    EXPECT_GT(centre("tile2").lightness(), centre("tile0").lightness()) << file;
}

}  // namespace
