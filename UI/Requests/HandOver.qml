import QtQuick
import QtQuick.Controls
import Brimlatch.Requests

// The ask area of a card whose answered request gives way to the next: the
// answered one leaves to the left, and once it has gone the next slides in
// from the right. A new `key` hands over to a new `content`.
StackView {
    id: root

    // The shown request's identity.
    property var key
    property Component content

    initialItem: content
    onKeyChanged: root.replace(root.content)

    replaceEnter: Transition {
        SequentialAnimation {
            PropertyAction {
                property: "x"
                value: RequestMarks.handOverShift
            }

            PropertyAction {
                property: "opacity"
                value: 0
            }

            PauseAnimation {
                duration: RequestMarks.handOverInDelay
            }

            ParallelAnimation {
                NumberAnimation {
                    property: "x"
                    to: 0
                    duration: RequestMarks.handOverInDuration
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: RequestMarks.easeOut
                }

                NumberAnimation {
                    property: "opacity"
                    to: 1
                    duration: RequestMarks.handOverInDuration
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: RequestMarks.easeOut
                }
            }
        }
    }

    replaceExit: Transition {
        ParallelAnimation {
            NumberAnimation {
                property: "x"
                to: -RequestMarks.handOverShift
                duration: RequestMarks.handOverOutDuration
                easing.type: Easing.BezierSpline
                easing.bezierCurve: RequestMarks.easeIn
            }

            NumberAnimation {
                property: "opacity"
                to: 0
                duration: RequestMarks.handOverOutDuration
                easing.type: Easing.BezierSpline
                easing.bezierCurve: RequestMarks.easeIn
            }
        }
    }
}
