import QtQuick
import QtQuick.Controls
import Brimlatch.Latch

// One foot line of a tile: a small symbol in a 14 pt frame and a one-line
// text, with an optional tooltip.
Row {
    id: root

    property string text
    property string symbol
    property string help

    spacing: 6
    LatchToolTip {
        visible: root.help !== "" && hover.hovered
        text: root.help
    }

    HoverHandler {
        id: hover
    }

    LatchSymbol {
        anchors.verticalCenter: parent.verticalCenter
        width: 14
        name: root.symbol
        size: 10.5
        weight: 600
        colour: Latch.text3
    }

    LatchText {
        objectName: "footText"
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, Math.min(implicitWidth, root.width - 20))
        text: root.text
        textStyle: TextStyle.Footnote
        color: Latch.text3
        maximumLineCount: 1
        elide: Text.ElideRight
    }
}
