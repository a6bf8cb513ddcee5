import QtQuick
import Brimlatch.Latch

// The plan card's approve control: "Approve" and a chevron on one capsule in
// the session's signal colour (black with white ink on a lit tile). The
// chevron opens, above the control, the menu of approving into a permission
// mode. While armed the control is dimmed and swallows every press.
Item {
    id: root

    property color signalColour: LatchPalette.amber
    property bool armed: false
    // Each a map of "title" and "mode".
    property var menuItems: []
    readonly property color content: Latch.isLit ? "white" : LatchPalette.onSignal(signalColour)
    readonly property color capsule: Latch.isLit ? "black" : signalColour
    readonly property bool menuOpen: menu.visible

    signal approved
    signal chose(string mode)

    implicitWidth: row.implicitWidth
    implicitHeight: 30
    height: 30

    onArmedChanged: {
        if (armed)
            menu.visible = false;
    }

    Rectangle {
        objectName: "approveCapsule"
        anchors.fill: parent
        radius: height / 2
        color: root.capsule
        opacity: root.armed ? 0.42 : 1
    }

    Row {
        id: row

        opacity: root.armed ? 0.42 : 1

        Item {
            objectName: "approveButton"
            width: 14 + label.implicitWidth + 10
            height: 30
            Accessible.role: Accessible.Button
            Accessible.name: "Approve"
            Accessible.onPressAction: {
                if (!root.armed)
                    root.approved();
            }

            LatchButtonLabel {
                id: label

                x: 14
                anchors.verticalCenter: parent.verticalCenter
                width: implicitWidth
                height: implicitHeight
                label: "Approve"
                icon: "checkmark"
                colour: root.content
            }

            MouseArea {
                anchors.fill: parent
                onClicked: root.approved()
            }
        }

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 1
            height: 18
            color: Qt.rgba(root.content.r, root.content.g, root.content.b, 0.25)
        }

        Item {
            objectName: "approveMenuButton"
            width: 30
            height: 30
            Accessible.role: Accessible.ButtonMenu
            Accessible.name: "More ways to approve"

            LatchSymbol {
                x: (parent.width - 4 - width) / 2
                anchors.verticalCenter: parent.verticalCenter
                width: 10
                height: 10
                name: "chevron.down"
                size: 10
                weight: 700
                colour: root.content
            }

            MouseArea {
                anchors.fill: parent
                onClicked: menu.visible = !menu.visible
            }
        }
    }

    // Every press on the control is taken here while it is armed.
    MouseArea {
        objectName: "armedSwallow"
        anchors.fill: parent
        visible: root.armed
        hoverEnabled: true
    }

    Item {
        id: menu

        objectName: "approveMenu"
        // Drawn on the dark panel ground, whatever tile the control sits on.
        Latch.litTile: null
        visible: false
        z: 10
        x: 0
        y: -height - 4
        width: Math.max(root.width, 236)
        height: items.implicitHeight + 8

        PanelRegion {
            anchors.fill: parent
            popup: true
            onDismissed: menu.visible = false
        }

        EscapeCloses {
            active: menu.visible
            onClose: menu.visible = false
        }

        Rectangle {
            anchors.fill: parent
            radius: 12
            color: LatchPalette.sheet
            border.width: 1
            border.color: Latch.lineStrong
        }

        Column {
            id: items

            x: 4
            y: 4
            width: parent.width - 8

            Repeater {
                model: root.menuItems
                onItemAdded: (index, item) => {
                    const row = item as PlanMenuRow;
                    row.chosen.connect(mode => {
                            menu.visible = false;
                            root.chose(mode);
                        });
                }

                delegate: PlanMenuRow {
                    required property var modelData

                    width: parent ? parent.width : 0
                    title: modelData.title
                    mode: modelData.mode
                }
            }
        }
    }
}
