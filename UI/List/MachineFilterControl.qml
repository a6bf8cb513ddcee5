import QtQuick
import Brimlatch.Latch
import Brimlatch.List

// The machine menu's button in the filter bar: the server icon, the current
// machine's title as far as the variant allows, and a chevron that turns
// while the menu is open.
Item {
    id: root

    // The resolved machine filter in its stored form ("" for all machines).
    property string selection
    // 0 full, 1 short, 2 cut, 3 glyph.
    property int fit
    property bool isOpen
    readonly property bool hovered: mouse.containsMouse
    readonly property string title: FilterBarTexts.machineTitle(fit, selection)
    readonly property var titleWidth: FilterBarTexts.machineTitleWidth(fit)
    // Measured without a proposal the title claims at most its floor.
    readonly property real idealWidth: 12 + 10 + 5 + (title.length > 0 ? Math.min(titleWidth[0], titleText.implicitWidth) + 5 : 0) + 8

    signal toggled

    implicitWidth: idealWidth
    implicitHeight: 24
    Accessible.role: Accessible.Button
    Accessible.name: FilterBarTexts.machineAccessibility(selection)

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: root.isOpen || root.hovered ? Latch.raised2 : "transparent"
    }

    Row {
        x: 6
        anchors.verticalCenter: parent.verticalCenter
        spacing: 5

        LatchSymbol {
            anchors.verticalCenter: parent.verticalCenter
            width: 10
            height: 10
            name: "server.rack"
            size: 10
            colour: root.selection === "" ? LatchPalette.text3 : LatchPalette.harbor
        }

        LatchText {
            id: titleText

            objectName: "machineTitle"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.title.length > 0
            width: visible ? Math.min(implicitWidth, root.titleWidth[1], Math.max(root.width - 12 - 10 - 5 - 8 - 5, 0)) : 0
            text: root.title
            elide: Text.ElideMiddle
            textStyle: TextStyle.Callout
            weight: Font.Medium
            color: root.selection !== "" || root.isOpen || root.hovered ? LatchPalette.text1 : LatchPalette.text3
        }

        LatchSymbol {
            anchors.verticalCenter: parent.verticalCenter
            width: 8
            height: 8
            name: "chevron.down"
            size: 8
            colour: LatchPalette.text3
            rotation: root.isOpen ? 180 : 0
        }
    }

    MouseArea {
        id: mouse

        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.toggled()
    }
}
