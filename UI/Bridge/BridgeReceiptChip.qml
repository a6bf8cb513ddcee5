import QtQuick
import Brimlatch.Latch

// The bridge's receipt: a symbol and a line of text on a rounded tile 30 pt
// tall, green when it confirms. A tap on it does nothing and reaches nothing
// beneath.
Item {
    id: root

    property string text
    property string icon
    property bool isGreen: false

    implicitWidth: 12 + symbol.width + 6 + label.implicitWidth + 12
    implicitHeight: 30
    height: 30
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Rectangle {
        objectName: "chipTile"
        anchors.fill: parent
        radius: 12
        color: root.isGreen ? Qt.rgba(LatchPalette.green.r, LatchPalette.green.g, LatchPalette.green.b, 0.18) : Latch.raised2
    }

    LatchSymbol {
        id: symbol

        objectName: "chipSymbol"
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        name: root.icon
        size: 11
        weight: 600
        colour: root.isGreen ? LatchPalette.green : Latch.text2
        Accessible.ignored: true
    }

    LatchText {
        id: label

        objectName: "chipText"
        x: symbol.x + symbol.width + 6
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, root.width - x - 12)
        text: root.text
        textStyle: TextStyle.Callout
        weight: 500
        color: root.isGreen ? LatchPalette.green : Latch.text1
        maximumLineCount: 1
        elide: Text.ElideRight
        Accessible.ignored: true
    }

    MouseArea {
        objectName: "chipSwallow"
        anchors.fill: parent
    }
}
