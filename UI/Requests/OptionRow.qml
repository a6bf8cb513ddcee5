import QtQuick
import Brimlatch.Latch

// One option of a question: its number, label and detail.
Row {
    id: option

    property string number
    property string label
    property string detail

    spacing: 6

    LatchText {
        width: 14
        text: option.number
        textStyle: TextStyle.Footnote
        color: Latch.text3
        horizontalAlignment: Text.AlignRight
    }

    Column {
        width: option.width - 20
        spacing: 1

        LatchText {
            objectName: "optionLabel"
            width: parent.width
            text: option.label
            textStyle: TextStyle.Callout
            weight: Font.Medium
            color: Latch.text1
            wrapMode: Text.Wrap
        }

        LatchText {
            objectName: "optionDetail"
            visible: text !== ""
            width: parent.width
            text: option.detail
            textStyle: TextStyle.Footnote
            color: Latch.text3
            wrapMode: Text.Wrap
        }
    }
}
