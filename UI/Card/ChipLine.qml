import QtQuick
import Brimlatch.Latch
import Brimlatch.Card

// An open chip's line: counted in the chip's width only while the chip is
// open, it fades in after the chip has begun to grow and out before it has
// shrunk.
Item {
    id: root

    property bool shown
    default property alias content: row.data

    implicitWidth: shown ? row.implicitWidth : 0
    implicitHeight: row.implicitHeight
    opacity: shown ? 1 : 0

    // In over 0.2 s after 0.1 s; out over 0.1 s.
    Behavior on opacity  {
        SequentialAnimation {
            PauseAnimation {
                duration: root.shown ? 100 : 0
            }

            NumberAnimation {
                duration: root.shown ? 200 : 100
                easing.type: root.shown ? Easing.OutQuad : Easing.InQuad
            }
        }
    }

    Row {
        id: row

        spacing: 8
    }
}
