import QtQuick
import Brimlatch.Latch
import Brimlatch.Card

// The surface behind a tile: solid on a solid panel, smoked (with a shadow)
// on any glass; fill, hover and rim change through animations and the
// layers are painted together for each step.
Item {
    id: root

    property color fill: LatchPalette.tile
    property bool isHovering: false
    readonly property bool smoked: Latch.panelGlass !== ""

    Accessible.ignored: true

    TileShadow {
        objectName: "tileShadow"
        x: -40
        y: -40
        width: root.width + 80
        height: root.height + 80
        visible: root.smoked
        opacity: layers.shadowOpacity
    }

    TileSurfaceLayers {
        id: layers

        objectName: "tileLayers"
        anchors.fill: parent
        fill: root.fill
        hover: root.isHovering ? 1 : 0
        rim: CardKit.isPlainFill(root.fill) ? 1 : 0
        smoked: root.smoked
        isDim: Qt.colorEqual(root.fill, LatchPalette.tileDim)

        Behavior on fill  {
            ColorAnimation {
                duration: LatchMotion.contentDuration
                easing.type: LatchMotion.contentEasing
            }
        }

        Behavior on hover  {
            NumberAnimation {
                duration: LatchMotion.hoverDuration
                easing.type: LatchMotion.hoverEasing
            }
        }

        Behavior on rim  {
            NumberAnimation {
                duration: LatchMotion.contentDuration
                easing.type: LatchMotion.contentEasing
            }
        }
    }
}
