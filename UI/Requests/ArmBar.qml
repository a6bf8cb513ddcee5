import QtQuick
import Brimlatch.Latch
import Brimlatch.Requests

// Runs while a newly shown request cannot be answered yet: empty when it
// comes on screen, full 0.64 s later. Presses pass through to what lies
// beneath.
Item {
    id: root

    property color color: "white"
    // The filled fraction; made empty, it fills once.
    property real progress

    implicitHeight: 2

    SequentialAnimation on progress  {
        // Held at empty rather than paused: Qt runs a lone pause on a timer of
        // its own, beside the animation clock every other motion follows.
        NumberAnimation {
            to: 0
            duration: RequestMarks.armDelay
        }

        NumberAnimation {
            to: 1
            duration: RequestMarks.armDuration
            easing.type: Easing.Linear
        }
    }

    Rectangle {
        objectName: "armFill"
        width: root.width
        height: 2
        radius: 1
        Latch.signalColour: root.color
        color: Latch.signalInk
        opacity: 0.7

        transform: Scale {
            xScale: root.progress
        }
    }
}
