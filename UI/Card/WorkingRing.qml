import QtQuick
import Brimlatch.Latch
import Brimlatch.Card

// A ring with a pie of its progress; while it sweeps, a 30 % arc turns over
// its dimmed circle and the pie's changes animate.
Item {
    id: root

    property color colour: LatchPalette.azure
    property real fraction: 0.5
    property real size: 16
    property bool sweeps: true
    readonly property bool sweeping: sweep.moving

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    WorkingRingArt {
        objectName: "ringArt"
        anchors.fill: parent
        colour: root.colour
        sweeping: sweep.moving
        fraction: root.fraction

        Behavior on fraction  {
            enabled: sweep.moving

            NumberAnimation {
                duration: LatchMotion.contentDuration
                easing.type: LatchMotion.contentEasing
            }
        }
    }

    WorkingSweep {
        id: sweep

        objectName: "sweep"
        anchors.fill: parent
        opacity: moving ? 1 : 0
        colour: root.colour
        lineWidth: CardKit.ringLineWidth(root.size)
        animated: root.sweeps
    }
}
