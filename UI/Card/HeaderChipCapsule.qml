import QtQuick
import Brimlatch.Latch
import Brimlatch.Card

// The capsule a header chip sits in: padded and filled by whether the chip is
// open, clipped so that text fading in or out never spills, and growing or
// shrinking with the chip motions when its card's record says so.
Item {
    id: root

    property bool isOpen
    property color tint: "white"
    // The tint's opacity while open.
    property real fill: 0.08
    // Padding while closed; none on either axis makes a bare chip.
    property real closedVertical: 0
    property real closedHorizontal: 0
    // The motion of the card's last change (CardChip.record).
    property bool animated
    property bool opening
    default property alias content: holder.data

    readonly property bool bare: closedVertical === 0 && closedHorizontal === 0
    readonly property real padVertical: isOpen ? 2 : closedVertical
    readonly property real padHorizontal: isOpen ? 6 : closedHorizontal

    implicitWidth: holder.implicitWidth + 2 * padHorizontal
    implicitHeight: holder.implicitHeight + 2 * padVertical
    height: implicitHeight
    clip: true

    Behavior on implicitWidth  {
        enabled: root.animated

        NumberAnimation {
            duration: HeaderChipStyle.motionDuration(root.opening)
            easing.type: Easing.BezierSpline
            easing.bezierCurve: HeaderChipStyle.motionCurve(root.opening)
        }
    }

    Rectangle {
        objectName: "capsule"
        anchors.fill: parent
        radius: HeaderChipStyle.capsuleRadius(root.bare)
        color: HeaderChipStyle.capsuleFill(root.isOpen, root.tint, root.fill, root.bare, Latch.raised2)
        border.width: HeaderChipStyle.capsuleBordered(root.bare) ? 1 : 0
        border.color: Latch.lineStrong
    }

    Item {
        id: holder

        x: root.padHorizontal
        y: root.padVertical
        implicitWidth: childrenRect.width
        implicitHeight: childrenRect.height
    }
}
