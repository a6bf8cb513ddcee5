import QtQuick
import Brimlatch.Latch
import Brimlatch.Requests

// One parameter of a tool call: its key and its value.
Row {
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
