import QtQuick
import Brimlatch.Latch

// The panel's content fading (and, with normal motion, scaling) in and out.
// Timings follow the speed setting as it is when the change starts.
Item {
    id: root

    property bool shown: true
    // The unit point the content scales towards while hidden; it may lie
    // outside the content (beyond the edge it comes from).
    property point anchor: Qt.point(0.5, 0)
    property real revealScale: 1
    default property alias content: holder.data
    readonly property bool reduceMotion: Latch.reduceMotion

    opacity: 1
    onShownChanged: {
        motion.stop();
        var step = LatchSettings.motionSpeed;
        pause.duration = NotchMotion.revealDelay(shown, reduceMotion, step);
        fade.duration = NotchMotion.revealDuration(shown, reduceMotion, step);
        fade.easing.bezierCurve = NotchMotion.revealCurve(shown, reduceMotion);
        fade.to = shown ? 1 : 0;
        grow.duration = fade.duration;
        grow.easing.bezierCurve = fade.easing.bezierCurve;
        grow.to = shown ? 1 : NotchMotion.revealHiddenScale(reduceMotion);
        motion.start();
    }
    Component.onCompleted: {
        opacity = shown ? 1 : 0;
        revealScale = shown ? 1 : NotchMotion.revealHiddenScale(reduceMotion);
    }

    transform: Scale {
        origin.x: root.anchor.x * root.width
        origin.y: root.anchor.y * root.height
        xScale: root.revealScale
        yScale: root.revealScale
    }

    Item {
        id: holder

        anchors.fill: parent
    }

    SequentialAnimation {
        id: motion

        PauseAnimation {
            id: pause
        }

        ParallelAnimation {
            NumberAnimation {
                id: fade

                target: root
                property: "opacity"
                easing.type: Easing.BezierSpline
            }

            NumberAnimation {
                id: grow

                target: root
                property: "revealScale"
                easing.type: Easing.BezierSpline
            }
        }
    }
}
