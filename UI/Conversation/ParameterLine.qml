import QtQuick
import Brimlatch.Latch

// One parameter: its key, and its value from the grid's value column.
Item {
    id: parameterRow

    required property var modelData
    property real valueX: 0

    height: Math.max(key.implicitHeight, value.implicitHeight)

    LatchText {
        id: key

        objectName: "parameterKey"
        textStyle: TextStyle.Code
        color: Latch.text3
        text: parameterRow.modelData.key
    }

    LatchText {
        id: value

        objectName: "parameterValue"
        x: parameterRow.valueX
        width: Math.max(0, parameterRow.width - x)
        textStyle: TextStyle.Code
        color: Latch.text1
        text: parameterRow.modelData.value
        wrapMode: Text.Wrap
        maximumLineCount: 3
        elide: Text.ElideRight
    }
}
