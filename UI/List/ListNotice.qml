import QtQuick
import QtQuick.Controls
import Brimlatch.Latch

// A notice at the head of the list's footer: a warning and its text as one
// button (it opens the settings page that mends the fault), and, for a
// notice the user may put away, a dismiss button at the trailing end. Held
// to one line, the text is cut at its end and shown whole as hover help;
// wrapped, it keeps its full height.
Item {
    id: root

    property string text
    property bool wraps: false
    property bool dismissable: false
    // Hover help: the text again, for a notice cut to one line.
    property string help: ""
    readonly property bool hovered: area.containsMouse

    signal activated
    signal dismissed

    implicitHeight: Math.max(label.implicitHeight, 20) + 10
    Accessible.role: Accessible.Button
    Accessible.name: text

    Item {
        id: press

        objectName: root.objectName + "Press"
        x: 28
        y: 5
        width: (root.dismissable ? dismiss.x - 4 : root.width - 28) - x
        height: root.height - 10

        LatchSymbol {
            id: warning

            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 11
            name: "exclamationmark.triangle"
            size: 11
            colour: LatchPalette.text3
        }

        LatchText {
            id: label

            objectName: "noticeText"
            x: warning.width + 12
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, parent.width - x)
            text: root.text
            textStyle: TextStyle.Callout
            color: LatchPalette.text3
            wrapMode: root.wraps ? Text.Wrap : Text.NoWrap
            elide: root.wraps ? Text.ElideNone : Text.ElideRight
            maximumLineCount: root.wraps ? 100 : 1
        }

        MouseArea {
            id: area

            anchors.fill: parent
            hoverEnabled: true
            onClicked: root.activated()
        }

        ToolTip.text: root.help
        ToolTip.visible: area.containsMouse && root.help.length > 0
        ToolTip.delay: 600
    }

    Item {
        id: dismiss

        objectName: root.objectName + "Dismiss"
        visible: root.dismissable
        // Pulled 5 points into the trailing padding.
        x: root.width - 28 + 5 - width
        y: (root.height - height) / 2
        width: 20
        height: 20
        Accessible.role: Accessible.Button
        Accessible.name: "Dismiss"

        LatchSymbol {
            anchors.centerIn: parent
            width: 10
            height: 10
            name: "xmark"
            size: 10
            colour: LatchPalette.text3
        }

        MouseArea {
            anchors.fill: parent
            onClicked: root.dismissed()
        }
    }
}
