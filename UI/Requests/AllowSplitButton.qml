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

    // Under the button, in the coordinates of wherever the menu is drawn.
    function placeMenu() {
        const at = root.mapToItem(menu.parent, 0, root.height + 4);
        menu.x = at.x;
        menu.y = at.y;
    }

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
    // window can open) over everything else of the window while open, under
    // the button; it joins the panel's clickable region while open.
    Rectangle {
        id: menu

        objectName: "allowMenu"
        parent: root.menuOpen && root.Window.window ? root.Window.window.contentItem : root
        visible: root.menuOpen
        z: 1000
        onParentChanged: root.placeMenu()
        width: Math.max(Math.max(forSession.implicitWidth, always.implicitWidth) + 8, 200)
        height: forSession.implicitHeight + always.implicitHeight + 8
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

        Item {
            x: 4
            y: 4

            AllowMenuItem {
                id: forSession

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
                id: always

                objectName: "allowAlways"
                y: forSession.implicitHeight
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
