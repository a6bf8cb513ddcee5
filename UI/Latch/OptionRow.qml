import QtQuick
import Brimlatch.Latch

// A whole option row that acts as a button: its content sets the extent, the
// background shows hover and press.
Item {
    id: root

    default property alias content: holder.data
    readonly property bool hovered: mouse.containsMouse && enabled
    readonly property bool pressed: mouse.pressed

    signal clicked

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    Accessible.role: Accessible.Button

    Rectangle {
        objectName: "background"
        anchors.fill: parent
        color: ChoiceMarkStyle.optionRowFor(root.pressed, root.hovered, Latch.litFill)

        Behavior on color  {
            ColorAnimation {
                duration: LatchMotion.hoverDuration
                easing.type: LatchMotion.hoverEasing
            }
        }
    }

    Item {
        id: holder

        anchors.fill: parent
    }

    MouseArea {
        id: mouse

        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.clicked()
    }
}
