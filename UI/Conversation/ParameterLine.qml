import QtQuick
import Brimlatch.Latch
import Brimlatch.Conversation

// One parameter: its key, and its value from the grid's value column, both
// selectable; the value is held to three lines.
Item {
    id: parameterRow

    required property var modelData
    property real valueX: 0

    height: Math.max(key.implicitHeight, value.implicitHeight)

    SelectableText {
        id: key

        objectName: "parameterKey"
        width: Math.max(0, parameterRow.valueX - 10)
        textStyle: TextStyle.Code
        color: Latch.text3
        text: parameterRow.modelData.key
    }

    SelectableText {
        id: value

        objectName: "parameterValue"
        x: parameterRow.valueX
        width: Math.max(0, parameterRow.width - x)
        textStyle: TextStyle.Code
        color: Latch.text1
        text: parameterRow.modelData.value
        lines: 3
    }
}
