import QtQuick
import Brimlatch.Latch
import Brimlatch.Requests

// Says that the agent asked the same thing again. Always at its natural size.
Row {
    spacing: 4

    LatchSymbol {
        anchors.verticalCenter: parent.verticalCenter
        name: "arrow.clockwise"
        size: 10
        weight: 600
        colour: Latch.text3
    }

    LatchText {
        objectName: "askedAgain"
        anchors.verticalCenter: parent.verticalCenter
        text: "Asked again"
        textStyle: TextStyle.Footnote
        color: Latch.text3
    }
}
