import QtQuick
import Brimlatch.Latch
import Brimlatch.Conversation

// One step of an unfolded run: a tool call's row, or a quiet line for the
// thinking between calls, which never unfolds.
Item {
    id: root

    required property var modelData
    property UnfoldedSet unfolded: null
    property RowStateStore store: null
    readonly property bool isCall: root.modelData.kind === "call"

    implicitHeight: root.isCall ? callRow.implicitHeight : thinkingRow.implicitHeight

    ToolCallRow {
        id: callRow

        visible: root.isCall
        width: root.width
        call: root.isCall ? root.modelData : ({})
        unfolded: root.unfolded
        store: root.store
    }

    Row {
        id: thinkingRow

        objectName: "thinkingStep"
        visible: !root.isCall
        spacing: 8

        Item {
            width: 14
            height: thinkingLabel.implicitHeight

            LatchSymbol {
                anchors.centerIn: parent
                name: "hourglass"
                size: 10
                weight: 600
                colour: Latch.text3
            }
        }

        LatchText {
            id: thinkingLabel

            text: root.isCall ? "" : root.modelData.label
            textStyle: TextStyle.Callout
            color: Latch.text3
        }
    }
}
