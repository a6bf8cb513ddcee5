import QtQuick
import Brimlatch.Latch
import Brimlatch.List

// One half of the "All" / "Unread" control: its title and its count, on a
// capsule when selected or hovered.
Item {
    id: root

    property string title
    property int count
    // The count's colour when it counts sessions that wait; none: null.
    property var lit: null
    property bool isSelected
    readonly property bool hovered: mouse.containsMouse

    signal activated

    implicitWidth: row.implicitWidth + 18
    implicitHeight: 24
    Accessible.role: Accessible.Button
    Accessible.name: FilterBarTexts.segmentAccessibility(title, count)
    Accessible.selected: isSelected

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.isSelected ? LatchPalette.tile2 : root.hovered ? LatchPalette.tile : "transparent"

        Behavior on color  {
            ColorAnimation {
                duration: 120
                easing.type: Easing.OutQuad
            }
        }
    }

    Row {
        id: row

        anchors.centerIn: parent
        spacing: 5

        LatchText {
            objectName: "segmentTitle"
            text: root.title
            textStyle: TextStyle.Body
            weight: Font.DemiBold
            color: root.isSelected || root.hovered ? LatchPalette.text1 : LatchPalette.text2
        }

        LatchText {
            objectName: "segmentCount"
            text: String(root.count)
            textStyle: TextStyle.Body
            weight: Font.Bold
            color: root.lit ? root.lit : root.isSelected ? LatchPalette.text1 : LatchPalette.text2
        }
    }

    MouseArea {
        id: mouse

        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.activated()
    }
}
