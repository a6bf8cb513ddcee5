import QtQuick
import Brimlatch.Latch
import Brimlatch.Conversation

// An open helper row's steps: a note while they are read or when they are
// not here, else the caption of earlier steps and the last calls.
Column {
    id: root

    property HelperStepsView steps: null
    property bool running: false
    readonly property string phase: root.steps ? root.steps.phase : "loading"

    spacing: 6

    Row {
        visible: root.phase === "loading"
        spacing: 6

        ActivitySpinner {
            anchors.verticalCenter: parent.verticalCenter
            size: 10
            colour: "#98989d"
            isAnimating: parent.visible
        }

        LatchText {
            objectName: "helperStepsNote"
            text: "Reading its steps…"
            textStyle: TextStyle.Callout
            color: Latch.text3
        }
    }

    LatchText {
        objectName: "helperStepsNote"
        visible: root.phase === "unavailable" || (root.phase === "ready" && root.steps.calls.length === 0)
        text: root.phase === "unavailable" ? "Its steps are only in the host." : "No steps yet."
        textStyle: TextStyle.Callout
        color: Latch.text3
    }

    LatchText {
        objectName: "helperCaption"
        visible: root.phase === "ready" && text.length > 0
        text: root.steps ? root.steps.caption : ""
        textStyle: TextStyle.Footnote
        color: Latch.text3
    }

    Repeater {
        model: root.phase === "ready" ? root.steps.calls : []

        delegate: HelperCall {
        }
        onItemAdded: (index, item) => {
            const call = item as HelperCall;
            call.width = Qt.binding(() => root.width);
            call.running = Qt.binding(() => root.running);
        }
    }
}
