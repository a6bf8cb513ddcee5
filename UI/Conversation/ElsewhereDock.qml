import QtQuick
import Brimlatch.Latch

// A line under the conversation saying where the session can be answered,
// with a button that goes there when the host is known: a row at regular
// width, the button under the message at compact width.
Item {
    id: root

    property string message
    // "Open in <host>", or "" for no button.
    property string openLabel
    property bool compact: false

    signal open

    implicitHeight: column.implicitHeight

    Column {
        id: column

        x: 4
        width: root.width - 8
        spacing: 8

        Item {
            width: parent.width
            height: root.compact ? text.implicitHeight : Math.max(text.implicitHeight, button.visible ? button.implicitHeight : 0)

            LatchSymbol {
                id: icon

                y: root.compact ? 2 : (parent.height - height) / 2
                width: 12
                height: 12
                size: 12
                weight: 600
                name: "text.bubble"
                colour: Latch.text3
            }

            LatchText {
                id: text

                objectName: "elsewhereMessage"
                x: 22
                y: root.compact ? 0 : (parent.height - implicitHeight) / 2
                width: parent.width - x - (root.compact || !button.visible ? 0 : button.implicitWidth + 8)
                text: root.message
                textStyle: TextStyle.Callout
                color: Latch.text3
                wrapMode: Text.Wrap
                maximumLineCount: root.compact ? 100 : 2
            }

            SecondaryButton {
                id: button

                objectName: "elsewhereOpen"
                visible: root.openLabel !== "" && !root.compact
                x: parent.width - width
                y: (parent.height - height) / 2
                label: root.openLabel
                icon: "arrow.up.forward"
                onClicked: root.open()
            }
        }

        SecondaryButton {
            objectName: "elsewhereOpen"
            visible: root.openLabel !== "" && root.compact
            x: 22
            label: root.openLabel
            icon: "arrow.up.forward"
            onClicked: root.open()
        }
    }
}
