import QtQuick
import Brimlatch.Latch
import Brimlatch.Conversation

// One stretch of tool work folded to its tally; unfolded, every step in
// order beside a thin rule. Steps are built only while the run is open.
Column {
    id: root

    property var run: ({})
    property UnfoldedSet unfolded: null
    property RowStateStore store: null
    readonly property string runId: root.run.id || ""
    readonly property bool isOpen: root.unfolded !== null && root.unfolded.revision >= 0 && root.unfolded.contains(root.runId)

    spacing: 8

    FoldLine {
        objectName: "runFold"
        width: root.width
        text: root.run.foldText || ""
        isOpen: root.isOpen
        onActivated: {
            if (root.unfolded)
                root.unfolded.toggle(root.runId);
        }
    }

    Item {
        objectName: "runSteps"
        visible: root.isOpen
        width: root.width
        height: visible ? steps.height : 0
        opacity: visible ? 1 : 0

        Behavior on opacity  {
            NumberAnimation {
                duration: LatchMotion.contentDuration
                easing.type: LatchMotion.contentEasing
            }
        }

        Rectangle {
            width: 1
            height: parent.height
            color: Latch.line
        }

        Column {
            id: steps

            x: 12
            width: parent.width - 12
            spacing: 6

            Repeater {
                model: root.isOpen ? root.run.steps : []

                delegate: RunStepView {
                }
                onItemAdded: (index, item) => {
                    const step = item as RunStepView;
                    step.width = Qt.binding(() => steps.width);
                    step.unfolded = Qt.binding(() => root.unfolded);
                    step.store = Qt.binding(() => root.store);
                }
            }
        }
    }
}
