import QtQuick
import Brimlatch.Latch

// One grant of the Allow menu: its title, and under it a quieter subtitle
// when there is one.
Item {
    id: root

    property string title
    property string subtitle

    signal chosen

    implicitWidth: Math.max(titleText.implicitWidth, subtitleText.visible ? subtitleText.implicitWidth : 0) + 20
    implicitHeight: visible ? titleText.implicitHeight + (subtitleText.visible ? 1 + subtitleText.implicitHeight : 0) + 12 : 0
    Accessible.role: Accessible.MenuItem
    Accessible.name: title
    Accessible.description: subtitle
    Accessible.onPressAction: root.chosen()

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: hover.hovered ? Latch.raised2 : "transparent"
    }

    Item {
        x: 10
        y: 6
        width: root.width - 20

        LatchText {
            id: titleText

            objectName: "menuTitle"
            width: parent.width
            text: root.title
            textStyle: TextStyle.Callout
            weight: Font.Medium
            color: Latch.text1
        }

        LatchText {
            id: subtitleText

            objectName: "menuSubtitle"
            y: titleText.implicitHeight + 1
            visible: root.subtitle !== ""
            width: parent.width
            text: root.subtitle
            textStyle: TextStyle.Footnote
            color: Latch.text3
            wrapMode: Text.Wrap
        }
    }

    HoverHandler {
        id: hover
    }

    MouseArea {
        anchors.fill: parent
        onClicked: root.chosen()
    }
}
