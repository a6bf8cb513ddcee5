import QtQuick
import Brimlatch.Latch
import Brimlatch.List

// What mark all read did, with its undo: "3 marked read ·", "3 read ·" or
// only the check mark, by the bar's width.
Item {
    id: root

    property int count
    // 0 words, 1 short, 2 least.
    property int step
    readonly property string words: FilterBarTexts.receiptText(count, step)

    signal undo

    implicitWidth: row.implicitWidth
    implicitHeight: 24

    Row {
        id: row

        anchors.verticalCenter: parent.verticalCenter
        spacing: 5

        LatchSymbol {
            anchors.verticalCenter: parent.verticalCenter
            width: 11
            height: 11
            name: "checkmark"
            size: 11
            colour: LatchPalette.green
        }

        LatchText {
            objectName: "receiptText"
            anchors.verticalCenter: parent.verticalCenter
            text: root.words.length > 0 ? root.words + "·" : "·"
            textStyle: TextStyle.Callout
            weight: Font.Medium
            color: LatchPalette.text3
        }

        Item {
            objectName: "undoButton"
            width: undoText.implicitWidth + 10
            height: 24
            Accessible.role: Accessible.Button
            Accessible.name: FilterBarTexts.undoAccessibility(root.count)

            Rectangle {
                x: -5
                width: parent.width
                height: parent.height
                radius: 12
                color: undoMouse.containsMouse ? Latch.raised2 : "transparent"
            }

            LatchText {
                id: undoText

                x: 0
                anchors.verticalCenter: parent.verticalCenter
                text: "Undo"
                textStyle: TextStyle.Callout
                weight: Font.Medium
                color: undoMouse.containsMouse ? LatchPalette.text1 : LatchPalette.text2
            }

            MouseArea {
                id: undoMouse

                anchors.fill: parent
                hoverEnabled: true
                onClicked: root.undo()
            }
        }
    }
}
