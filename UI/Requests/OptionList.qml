import QtQuick
import Brimlatch.Latch

// The options of a question as a tool call offers them: each numbered from
// 1, its label, and its detail under it when it has one.
Column {
    id: root

    // Maps of first (the number), second (the label) and third (the detail).
    property var rows: []

    spacing: 4

    Repeater {
        model: root.rows
        onItemAdded: (index, item) => {
            const row = item as OptionRow;
            row.width = Qt.binding(() => root.width);
            row.number = Qt.binding(() => root.rows[index].first);
            row.label = Qt.binding(() => root.rows[index].second);
            row.detail = Qt.binding(() => root.rows[index].third);
        }

        delegate: OptionRow {
        }
    }

    component OptionRow: Row {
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
}
