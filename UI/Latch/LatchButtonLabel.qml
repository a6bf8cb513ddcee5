import QtQuick
import Brimlatch.Latch

// A button's icon and text: the symbol 6 points before a one-line label that
// elides when the button is narrowed.
Item {
    id: root

    property string label
    property string icon
    property bool compact
    property color colour: Latch.text1
    property bool showsText: true

    implicitWidth: (symbol.visible ? symbol.implicitWidth : 0) + (symbol.visible && text.visible ? 6 : 0) + (text.visible ? text.implicitWidth : 0)
    implicitHeight: Math.max(symbol.visible ? symbol.implicitHeight : 0, text.visible ? text.implicitHeight : 0)

    LatchSymbol {
        id: symbol

        objectName: "buttonIcon"
        anchors.verticalCenter: parent.verticalCenter
        visible: root.icon !== ""
        name: root.icon
        size: LatchButtonStyle.iconSizeFor(root.compact)
        weight: 600
        colour: root.colour
    }

    LatchText {
        id: text

        objectName: "buttonText"
        anchors.verticalCenter: parent.verticalCenter
        x: symbol.visible ? symbol.width + 6 : 0
        width: Math.max(0, root.width - x)
        visible: root.showsText
        text: root.label
        textStyle: LatchButtonStyle.labelStyleFor(root.compact)
        weight: 600
        color: root.colour
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
