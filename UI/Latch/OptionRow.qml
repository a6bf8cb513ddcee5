import QtQuick
import Brimlatch.Latch

// A whole option row that acts as a button: its content sets the extent, the
// background shows hover and press.
Item {
    id: root

    default property alias content: holder.data
    readonly property bool hovered: mouse.containsMouse && enabled
    readonly property bool pressed: mouse.pressed
    // The row's own fill under the hover and press (a selected option's).
    property color fill: "transparent"
    // The rounded box the row stands in: the row's fills keep to the box's
    // corners on the sides it shares with it.
    property real radius: 0
    property bool roundsTop: false
    property bool roundsBottom: false

    signal clicked

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    Accessible.role: Accessible.Button

    Item {
        anchors.fill: parent
        clip: root.radius > 0

        // Taller than the row where its corners are not the box's, so only
        // the shared corners are rounded and the others fall outside.
        Item {
            y: root.roundsTop ? 0 : -root.radius
            width: parent.width
            height: parent.height + (root.roundsTop ? 0 : root.radius) + (root.roundsBottom ? 0 : root.radius)

            Rectangle {
                objectName: "fill"
                anchors.fill: parent
                radius: root.radius
                color: root.fill
            }

            Rectangle {
                objectName: "background"
                anchors.fill: parent
                radius: root.radius
                color: ChoiceMarkStyle.optionRowFor(root.pressed, root.hovered, Latch.litFill)

                Behavior on color  {
                    ColorAnimation {
                        duration: LatchMotion.hoverDuration
                        easing.type: LatchMotion.hoverEasing
                    }
                }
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
