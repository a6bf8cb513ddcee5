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
    // What shows the request's tool call, given its line as `summary`; a
    // plain line when none is given.
    property Component detail: null
    readonly property HostPromptModel model: HostPromptModel {
        card: root.card
    }

    spacing: 6
    visible: model.isHandedBack

    Loader {
        objectName: "handedBackDetailSlot"
        active: root.model.handedBackDetail !== "" && root.detail !== null
        visible: active
        width: root.width
        sourceComponent: root.detail
        onLoaded: item.summary = Qt.binding(() => root.model.handedBackDetail)
    }

    LatchText {
        objectName: "handedBackDetail"
        visible: root.model.handedBackDetail !== "" && root.detail === null
        width: root.width
        text: root.model.handedBackDetail
        textStyle: TextStyle.Code
        color: Latch.text2
        wrapMode: Text.Wrap
        maximumLineCount: 4
        elide: Text.ElideRight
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
