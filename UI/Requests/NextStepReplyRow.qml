import QtQuick
import QtQuick.Controls
import Brimlatch.Latch

// One suggested reply of a next-step box: its number as a key cap, its label
// and, when it sends other words, those words quoted; an arrow when a press
// sends it, and then a press on the row sends it. The first row is bordered
// in the card's signal colour.
Item {
    id: root

    required property int index
    property string label
    property string text
    property color signalColour: LatchPalette.iris
    property bool sends: false
    readonly property color signalInk: Latch.signalInk

    Latch.signalColour: signalColour

    signal chosen

    implicitWidth: 12 + key.implicitWidth + 10 + words.implicitWidth + 10 + 12
    implicitHeight: Math.max(key.implicitHeight, words.implicitHeight, arrow.visible ? arrow.height + 3 : 0) + 16

    Rectangle {
        objectName: "replyTile"
        anchors.fill: parent
        radius: 12
        color: Latch.raised
        border.width: 1
        border.color: root.index === 0 ? Qt.rgba(root.signalInk.r, root.signalInk.g, root.signalInk.b, 0.35) : Latch.line
    }

    KeyHint {
        id: key

        objectName: "replyKey"
        x: 12
        y: 8
        key: String(root.index + 1)
    }

    Column {
        id: words

        x: key.x + key.width + 10
        y: 8
        width: Math.max(0, (arrow.visible ? arrow.x - 10 : root.width - 12) - x)
        spacing: 2

        LatchText {
            objectName: "replyLabel"
            width: parent.width
            text: root.label
            textStyle: TextStyle.Callout
            weight: 500
            color: Latch.text1
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }

        LatchText {
            objectName: "replyText"
            visible: root.text !== root.label
            width: parent.width
            text: "\u201c" + root.text + "\u201d"
            textStyle: TextStyle.Footnote
            color: Latch.text3
            wrapMode: Text.Wrap
        }
    }

    LatchSymbol {
        id: arrow

        objectName: "replyArrow"
        visible: root.sends
        x: root.width - 12 - width
        y: 8 + 3
        width: 11
        height: 11
        name: "arrow.up"
        size: 11
        weight: 600
        colour: root.index === 0 ? root.signalInk : Latch.text3
    }

    // Only a row that sends takes the pointer; the whole tile is its hit area.
    MouseArea {
        objectName: "replyPress"
        anchors.fill: parent
        enabled: root.sends
        visible: root.sends
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        ToolTip.visible: containsMouse
        ToolTip.delay: 800
        ToolTip.text: "Sends this to Claude as your reply"
        onClicked: root.chosen()
    }
}
