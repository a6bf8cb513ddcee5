import QtQuick
import Brimlatch.Latch
import Brimlatch.Card

// A session's state at a glance, `size` square: the ripple behind a glyph
// that waits for the user, then the glyph of its row state (a working ring
// for a working session). Motion runs only where the kit's items allow it.
Item {
    id: root

    property int rowState: 6
    // A fraction from 0 to 1, or undefined.
    property var progress: undefined
    property real size: 16
    property bool animated: true

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    AttentionRipple {
        objectName: "ripple"
        anchors.centerIn: parent
        width: root.size * 2
        height: root.size * 2
        visible: root.rowState <= 1
        colour: CardKit.rowColour(root.rowState)
        diamond: root.rowState === 0
        animated: root.animated
    }

    GlyphMark {
        objectName: "mark"
        anchors.fill: parent
        visible: root.rowState !== 2
        rowState: root.rowState
    }

    WorkingRing {
        objectName: "ring"
        anchors.centerIn: parent
        size: root.size * 0.94
        visible: root.rowState === 2
        colour: LatchPalette.azure
        fraction: CardKit.glyphFractionOf(root.progress)
        sweeps: root.animated
    }
}
