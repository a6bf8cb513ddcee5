import QtQuick
import Brimlatch.Latch

// One edit hunk: its removed lines, then its added ones, each one line on a
// wash of its side's colour, on the dark ground of a sunken block.
Rectangle {
    id: root

    // Maps of first (the sign), second (the line) and removed.
    property var rows: []

    implicitHeight: lines.implicitHeight
    radius: 12
    color: Latch.sunken
    clip: true

    Column {
        id: lines

        width: root.width
        Latch.litTile: null

        Repeater {
            model: root.rows

            delegate: Rectangle {
                id: line

                required property var modelData

                objectName: "diffRow"
                width: parent ? parent.width : 0
                height: lineText.implicitHeight + 4
                color: modelData.removed ? LatchPalette.syntaxRemovedLine : LatchPalette.syntaxAddedLine

                LatchText {
                    id: sign

                    objectName: "diffSign"
                    x: 12
                    y: 2
                    text: line.modelData.first
                    textStyle: TextStyle.Code
                    color: line.modelData.removed ? LatchPalette.red : LatchPalette.green
                }

                LatchText {
                    id: lineText

                    objectName: "diffLine"
                    x: sign.x + sign.implicitWidth + 7
                    y: 2
                    width: Math.max(0, line.width - x - 12)
                    text: line.modelData.second === "" ? " " : line.modelData.second
                    textStyle: TextStyle.Code
                    color: Latch.text1
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: "transparent"
        border.width: 1
        border.color: Latch.line
    }
}
