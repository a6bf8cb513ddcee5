import QtQuick
import Brimlatch.Latch
import Brimlatch.Morph

// The conversation page growing out of the card it was opened from. The
// page goes inside; this item spans the page's bounds, which start where the
// card's frame is measured from. Without a card frame (Reduce Motion, or no
// card laid out) the page simply fades in with the progress. With one, the
// card's surface stretches from the card to the page behind it, the card's
// own fill dissolving on top, the page is clipped to the growing shape, and
// the card's outline is drawn over it until halfway.
Item {
    id: root

    // 0 = the card, 1 = the page.
    property real progress: 1
    // The card's frame in this item's coordinates, or undefined.
    property var card
    // The card's own fill, or undefined for none.
    property var fill
    readonly property bool hasCard: card !== undefined && card !== null
    readonly property rect cardRect: hasCard ? card : Qt.rect(0, 0, 0, 0)
    default property alias content: page.data

    Item {
        objectName: "morphSurface"
        anchors.fill: parent
        visible: root.hasCard
        opacity: MorphCurves.surfaceOpacity(root.progress)

        // Glass grows as the page's ground; the clip takes the shape's
        // rectangle, the material rounds its own corners.
        Item {
            objectName: "morphGlass"
            visible: Latch.panelGlass !== ""
            x: outline.shapeRect.x
            y: outline.shapeRect.y
            width: outline.shapeRect.width
            height: outline.shapeRect.height
            clip: true

            PanelMaterial {
                x: -parent.x
                y: -parent.y
                width: root.width
                height: root.height
                barHeight: 0
                fromBar: false
                ground: PanelGlass.Page
                cornerRadius: 30
            }
        }

        MorphShape {
            objectName: "morphTile"
            anchors.fill: parent
            visible: Latch.panelGlass === ""
            card: root.cardRect
            progress: root.progress
            fill: LatchPalette.tile
        }

        MorphShape {
            objectName: "morphCardFill"
            anchors.fill: parent
            visible: root.fill !== undefined && root.fill !== null
            opacity: MorphCurves.cardFillOpacity(root.progress)
            card: root.cardRect
            progress: root.progress
            fill: visible ? root.fill : "transparent"
        }
    }

    // Qt Quick clips to rectangles only: the page is clipped to the
    // shape's rectangle, and its rounded corners come from the surface.
    Item {
        id: clipper

        objectName: "morphPage"
        x: root.hasCard ? outline.shapeRect.x : 0
        y: root.hasCard ? outline.shapeRect.y : 0
        width: root.hasCard ? outline.shapeRect.width : root.width
        height: root.hasCard ? outline.shapeRect.height : root.height
        clip: root.hasCard
        opacity: root.hasCard ? 1 : root.progress

        Item {
            id: page

            x: -clipper.x
            y: -clipper.y
            width: root.width
            height: root.height
        }
    }

    MorphShape {
        id: outline

        objectName: "morphOutline"
        anchors.fill: parent
        visible: root.hasCard
        opacity: MorphCurves.outlineOpacity(root.progress)
        card: root.cardRect
        progress: root.progress
        stroke: Latch.line
        strokeWidth: 1
    }
}
