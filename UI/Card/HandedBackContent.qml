import QtQuick
import Brimlatch.Latch
import Brimlatch.Card
import Brimlatch.Requests

// What a card shows when its request went back to the agent's own window:
// what was asked, then "Answer in <host>", or for a session on another
// machine the note that it is answered there, without a button.
Column {
    id: root

    property AskCardState card: null
    property color signalColour: LatchPalette.amber
    readonly property HostPromptModel model: HostPromptModel {
        card: root.card
    }

    spacing: 6
    visible: model.isHandedBack

    // What was asked, as the request showed it while it waited here.
    ToolDetailView {
        objectName: "handedBackDetail"
        visible: !root.model.handedBackDetail.isEmpty
        width: root.width
        detail: root.model.handedBackDetail
    }

    PrimaryButton {
        objectName: "answerInHost"
        visible: !root.model.isRemote
        label: root.model.answerLabel
        icon: "arrow.up.forward"
        signalColour: root.signalColour
        onClicked: root.model.answerInHost()
    }

    RemoteAnswerNote {
        objectName: "remoteNote"
        visible: root.model.isRemote
        machine: root.model.machine
        signal: root.signalColour
    }
}
