import QtQuick
import Brimlatch.Latch
import Brimlatch.Requests

// "Allow" with a menu of wider grants: the main button allows the request
// once; the chevron opens "Allow for this session" (with how many other
// waiting requests it also allows) and, where the agent takes a standing
// rule, "Always allow". On a lit tile the capsule is black with white ink.
Item {
    id: root

    property color signalColour: LatchPalette.amber
    property bool supportsAlwaysAllow: false
    property bool supportsSession: true
    // "Also allows the <n> waiting", or "".
    property string sessionSubtitle
    property bool menuOpen: false
    readonly property bool lit: Latch.isLit
    readonly property color ink: lit ? "white" : LatchPalette.onSignal(signalColour)
    readonly property color capsule: lit ? "black" : signalColour

    signal allowOnce
    signal allowForSession
    signal allowAlways

    implicitWidth: row.implicitWidth
    implicitHeight: 30
    Accessible.role: Accessible.Grouping

    Rectangle {
        objectName: "allowCapsule"
        anchors.fill: parent
        radius: height / 2
        color: root.capsule
    }

    Row {
        id: row

        height: 30

        Item {
            id: main

            objectName: "allowButton"
            implicitWidth: 14 + label.implicitWidth + 10
            width: implicitWidth
            height: 30
            Accessible.role: Accessible.Button
            Accessible.name: "Allow"
            Accessible.onPressAction: root.allowOnce()

            LatchButtonLabel {
                id: label

                x: 14
                anchors.verticalCenter: parent.verticalCenter
                label: "Allow"
                icon: "checkmark"
                compact: false
                colour: root.ink
            }

            MouseArea {
                anchors.fill: parent
                onClicked: root.allowOnce()
            }
        }

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 1
            height: 18
            color: root.ink
            opacity: 0.25
        }

        Item {
            objectName: "allowMenuButton"
            width: 30
            height: 30
            Accessible.role: Accessible.ButtonMenu
            Accessible.name: "More ways to allow"
            Accessible.onPressAction: root.menuOpen = !root.menuOpen

            LatchSymbol {
                anchors.centerIn: parent
                anchors.horizontalCenterOffset: -2
                width: 10
                height: 10
                size: 10
                weight: 700
                name: "chevron.down"
                colour: root.ink
            }

            MouseArea {
                anchors.fill: parent
                onClicked: root.menuOpen = !root.menuOpen
            }
        }
    }

    // The menu, drawn in the panel (which never takes the focus, so no menu
    // window can open) under the button; it joins the panel's clickable
    // region while open.
    Rectangle {
        id: menu

        objectName: "allowMenu"
        visible: root.menuOpen
        y: root.height + 4
        z: 10
        width: Math.max(items.implicitWidth + 8, 200)
        height: items.implicitHeight + 8
        radius: 12
        color: Latch.raised
        border.width: 1
        border.color: Latch.line

        PanelRegion {
            anchors.fill: parent
            popup: true
            onDismissed: root.menuOpen = false
        }

        EscapeCloses {
            active: root.menuOpen
            onClose: root.menuOpen = false
        }

        Column {
            id: items

            x: 4
            y: 4

            AllowMenuItem {
                objectName: "allowForSession"
                visible: root.supportsSession
                title: "Allow for this session"
                subtitle: root.sessionSubtitle
                width: menu.width - 8
                onChosen: {
                    root.menuOpen = false;
                    root.allowForSession();
                }
            }

            AllowMenuItem {
                objectName: "allowAlways"
                visible: root.supportsAlwaysAllow
                title: "Always allow"
                subtitle: "This request only; a rule covers this command later"
                width: menu.width - 8
                onChosen: {
                    root.menuOpen = false;
                    root.allowAlways();
                }
            }
        }
    }
}
