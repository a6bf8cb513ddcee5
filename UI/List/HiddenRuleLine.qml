import QtQuick
import Brimlatch.Latch

// One hiding rule among the revealed hidden sessions: what it hides, how
// many, and the button that brings them back.
Item {
    id: root

    property string ruleID
    property string title
    property int count
    property string button

    signal unhide

    implicitHeight: Math.max(24, unhideButton.implicitHeight) + 6
    Accessible.role: Accessible.Grouping
    Accessible.name: title

    LatchSymbol {
        id: eye

        x: 18
        y: (parent.height - 6 - height) / 2
        width: 20
        height: 11
        name: "eye.slash"
        size: 11
        colour: LatchPalette.text2
    }

    LatchText {
        objectName: "ruleTitle"
        x: eye.x + eye.width + 12
        anchors.verticalCenter: eye.verticalCenter
        width: Math.min(implicitWidth, Math.max(0, countText.x - x - 12))
        text: root.title
        textStyle: TextStyle.Callout
        weight: Font.Medium
        color: LatchPalette.text2
        elide: Text.ElideMiddle
    }

    LatchText {
        id: countText

        objectName: "ruleCount"
        x: unhideButton.x - 8 - width - 12
        anchors.verticalCenter: eye.verticalCenter
        text: String(root.count)
        textStyle: TextStyle.Callout
        color: LatchPalette.text3
    }

    QuietButton {
        id: unhideButton

        objectName: "ruleButton"
        x: root.width - 6 - width
        anchors.verticalCenter: eye.verticalCenter
        icon: "eye"
        label: root.button
        onClicked: root.unhide()
    }
}
