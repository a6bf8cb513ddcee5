import QtQuick
import Brimlatch.Latch
import Brimlatch.Pickers

// The pill of an in-notch picker: the current value and a chevron that turns
// while the picker's popup is open. Pressing it runs the picker's action,
// which toggles the shared picker state; the pill reports its bounds so that
// the area drawing the popup places it against the pill.
Item {
    id: root

    // The popup this pill opens.
    property string pickerID
    // The setting's name, for the tooltip and accessibility.
    property string label
    property string value
    // The shared picker state, as the area drawing the popups gives it.
    property NotchPickerLink pickers: null
    readonly property bool isOpen: root.pickers !== null && root.pickers.openID === root.pickerID
    // Drawn before the value (a small character for the companion picker).
    default property alias accessory: accessoryHolder.data
    readonly property bool isHovering: mouse.containsMouse
    readonly property int fill: PickerLook.fill(isOpen, isHovering)
    readonly property color fillColour: fill === PickerLook.Raised2 ? Latch.raised2 : fill === PickerLook.Raised ? Latch.raised : "transparent"

    signal activated

    implicitWidth: content.implicitWidth + 14
    implicitHeight: 24
    Accessible.role: Accessible.Button
    Accessible.name: PickerLook.accessibilityLabel(label, value)

    NotchPickerAnchorKey {
        link: root.pickers
        pickerID: root.pickerID
        control: root
    }

    Rectangle {
        objectName: "pill"
        anchors.fill: parent
        radius: 12
        color: root.fillColour

        Behavior on color  {
            ColorAnimation {
                duration: 220
                easing.type: Easing.OutQuad
            }
        }
    }

    Row {
        id: content

        x: 7
        anchors.verticalCenter: parent.verticalCenter
        spacing: 5

        Item {
            id: accessoryHolder

            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
            width: implicitWidth
            height: implicitHeight
            anchors.verticalCenter: parent.verticalCenter
            visible: children.length > 0
        }

        LatchText {
            objectName: "value"
            anchors.verticalCenter: parent.verticalCenter
            text: root.value
            textStyle: TextStyle.Footnote
            maximumLineCount: 1
            color: PickerLook.valueInk(root.isOpen, root.isHovering) === PickerLook.Text1 ? Latch.text1 : Latch.text2
        }

        LatchSymbol {
            objectName: "chevron"
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron.up"
            size: 9
            colour: Latch.text3
            rotation: root.isOpen ? 180 : 0

            Behavior on rotation  {
                NumberAnimation {
                    duration: 220
                    easing.type: Easing.OutQuad
                }
            }
        }
    }

    MouseArea {
        id: mouse

        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.activated()
    }
}
