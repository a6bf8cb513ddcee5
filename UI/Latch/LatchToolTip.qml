import QtQuick
import QtQuick.Controls
import Brimlatch.Latch

// A tool tip in the design system's look, in place of the toolkit's plain
// box: a small raised tile of the dark panel holding footnote text, the same
// on a lit card as anywhere else (it opens above everything, on no tile).
ToolTip {
    id: root

    delay: 800
    leftPadding: 8
    rightPadding: 8
    topPadding: 5
    bottomPadding: 5

    contentItem: LatchText {
        objectName: "toolTipText"
        text: root.text
        textStyle: TextStyle.Footnote
        color: Latch.text2
        wrapMode: Text.Wrap
    }

    background: Rectangle {
        objectName: "toolTipBox"
        radius: 8
        color: LatchPalette.tile2
        border.width: 1
        border.color: Latch.lineStrong
    }
}
