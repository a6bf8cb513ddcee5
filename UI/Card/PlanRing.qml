import QtQuick
import Brimlatch.Latch
import Brimlatch.Card

// A task plan's progress: an arc of its fraction over a faint track, or,
// while the plan has no measurable progress, an arc that sweeps (still under
// Reduce Motion or a closed panel); an optional label in its middle.
Item {
    id: root

    // A fraction from 0 to 1, or undefined.
    property var fraction: undefined
    property string label
    property real size: 20
    property bool animated: true
    readonly property bool measured: fraction !== undefined && fraction !== null

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size
    Accessible.ignored: true

    PlanRingArt {
        objectName: "planArt"
        anchors.fill: parent
        label: root.label
        sweeping: sweep.moving
        fraction: root.measured ? shown : undefined

        property real shown: root.measured ? root.fraction : 0

        Behavior on shown  {
            NumberAnimation {
                duration: LatchMotion.contentDuration
                easing.type: LatchMotion.contentEasing
            }
        }
    }

    WorkingSweep {
        id: sweep

        objectName: "planSweep"
        anchors.fill: parent
        opacity: moving ? 1 : 0
        visible: !root.measured
        colour: LatchPalette.azure
        lineWidth: CardKit.planLineWidth(root.size)
        animated: root.animated
    }
}
