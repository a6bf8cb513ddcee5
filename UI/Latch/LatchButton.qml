import QtQuick
import Brimlatch.Latch

// The capsule every button of the design system draws: its colours come from
// the kind, the press, the hover, the enabled state and the lit tile.
Item {
    id: root

    property string label
    property string icon
    property bool compact
    property int kind: LatchButtonStyle.Secondary
    property color signalColour: LatchPalette.amber
    // False with an icon draws the icon alone; the label still names the button.
    property bool showsLabel: true
    readonly property bool hovered: mouse.containsMouse && enabled
    readonly property bool pressed: mouse.pressed
    readonly property color fill: LatchButtonStyle.fillFor(kind, signalColour, enabled, pressed, hovered, Latch.litFill)
    readonly property color foreground: LatchButtonStyle.foregroundFor(kind, signalColour, enabled, hovered, Latch.litFill)
    readonly property real inset: LatchButtonStyle.insetFor(compact)

    signal clicked

    implicitHeight: LatchButtonStyle.heightFor(compact)
    implicitWidth: content.implicitWidth + 2 * inset
    height: implicitHeight
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.focusable: false
    Accessible.onPressAction: {
        if (root.enabled)
            root.clicked();
    }

    Rectangle {
        id: capsule

        objectName: "capsule"
        anchors.fill: parent
        radius: height / 2
        color: root.fill

        Behavior on color  {
            ColorAnimation {
                duration: LatchMotion.hoverDuration
                easing.type: LatchMotion.hoverEasing
            }
        }
    }

    LatchButtonLabel {
        id: content

        objectName: "label"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, Math.max(0, root.width - 2 * root.inset))
        height: implicitHeight
        label: root.label
        icon: root.icon
        compact: root.compact
        showsText: root.showsLabel || root.icon === ""
        colour: root.foreground
    }

    MouseArea {
        id: mouse

        objectName: "hitArea"
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.clicked()

        containmentMask: CapsuleMask {
            width: mouse.width
            height: mouse.height
        }
    }
}
