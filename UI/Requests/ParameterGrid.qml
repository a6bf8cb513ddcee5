import QtQuick
import Brimlatch.Latch
import Brimlatch.Requests

// The parameters of a tool call the system does not know: each key, one
// line at its natural width in a column as wide as the widest key, beside
// its value shortened in its middle past two lines.
Column {
    id: root

    // Maps of first (the key) and second (the value).
    property var rows: []
    property real keyWidth: 0

    spacing: 3

    Repeater {
        model: root.rows
        onItemAdded: (index, item) => {
            const row = item as ParameterRow;
            row.width = Qt.binding(() => root.width);
            row.key = Qt.binding(() => root.rows[index].first);
            row.value = Qt.binding(() => root.rows[index].second);
            row.keyWidth = Qt.binding(() => root.keyWidth);
            root.keyWidth = Math.max(root.keyWidth, row.keyNeeds);
        }

        delegate: ParameterRow {
        }
    }

    component ParameterRow: Row {
        id: parameter

        property string key
        property string value
        property real keyWidth
        readonly property real keyNeeds: keyText.implicitWidth

        spacing: 10

        LatchText {
            id: keyText

            objectName: "parameterKey"
            width: parameter.keyWidth
            text: parameter.key
            textStyle: TextStyle.Code
            color: Latch.text3
            maximumLineCount: 1
        }

        MiddleText {
            objectName: "parameterValue"
            width: Math.max(0, parameter.width - parameter.keyWidth - 10)
            text: parameter.value
            lines: 2
            textStyle: TextStyle.Code
            color: Latch.text1
        }
    }
}
