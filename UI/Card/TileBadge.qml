import QtQuick
import Brimlatch.Latch

// A word with its symbol on a capsule, in the ink of the tile it sits on.
Rectangle {
    id: root

    property string word
    property string symbol

    implicitWidth: content.implicitWidth + 9 + 11
    implicitHeight: 26
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    color: Latch.raised2

    Row {
        id: content

        x: 9
        anchors.verticalCenter: parent.verticalCenter
        spacing: 5

        LatchSymbol {
            anchors.verticalCenter: parent.verticalCenter
            width: 11.5
            height: 11.5
            size: 11.5
            name: root.symbol
            colour: Latch.text1
        }

        LatchText {
            anchors.verticalCenter: parent.verticalCenter
            text: root.word
            textStyle: TextStyle.Callout
            weight: Font.Bold
            color: Latch.text1
            maximumLineCount: 1
        }
    }
}
