import QtQuick
import Brimlatch.Latch
import Brimlatch.Requests

// One covered request of the bulk list: who asks, its risk note, what it
// wants.
Row {
    id: line

    property string who
    property string what
    property string riskNote
    property real whoWidth
    readonly property real whoNeeds: whoText.implicitWidth

    objectName: "coverRow"
    spacing: 8

    LatchText {
        id: whoText

        objectName: "coverWho"
        width: line.whoWidth
        text: line.who
        textStyle: TextStyle.Footnote
        weight: Font.Medium
        color: Latch.text2
        maximumLineCount: 1
    }

    Column {
        width: line.width - line.whoWidth - 8
        spacing: 2

        Row {
            objectName: "coverRisk"
            visible: line.riskNote !== ""
            spacing: 4

            LatchSymbol {
                anchors.verticalCenter: parent.verticalCenter
                width: 11
                height: 11
                size: 11
                name: "exclamationmark.triangle"
                colour: RequestMarks.riskColour
            }

            LatchText {
                text: line.riskNote
                textStyle: TextStyle.Footnote
                color: RequestMarks.riskColour
            }
        }

        LatchText {
            objectName: "coverWhat"
            width: parent.width
            text: line.what
            textStyle: TextStyle.Code
            color: Latch.text2
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }
}
