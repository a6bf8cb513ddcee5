import QtQuick
import Brimlatch.Latch
import Brimlatch.Requests

// One dot per pending ask, the shown one filled in the signal colour. Hidden
// from accessibility: the pager's own text says which page is shown.
Row {
    id: root

    // The page shown, from 0.
    property int index
    property int count
    property color color: "white"

    spacing: 4
    Accessible.ignored: true
    Latch.signalColour: root.color

    // Each dot's entry carries all it draws with: a delegate reads nothing
    // from outside itself.
    Repeater {
        model: Array.from({
                "length": RequestMarks.pipCount(root.count)
            }, (_, dot) => ({
                        "filled": RequestMarks.pipFilled(dot, root.index, root.count),
                        "ink": root.Latch.signalInk
                    }))

        Rectangle {
            required property var modelData

            objectName: "pip"
            width: 6
            height: 6
            radius: 3
            color: modelData.filled ? modelData.ink : "transparent"
            border.width: 1
            border.color: modelData.filled ? modelData.ink : Latch.text4
        }
    }
}
