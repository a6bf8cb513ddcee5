import QtQuick
import Brimlatch.Latch
import Brimlatch.Bridge
import Brimlatch.Requests

// A finished turn's next-step box as a small answer form: the question, one
// row per suggested reply, and the buttons. On the bridge a press on a reply
// sends it to Claude and the rows give way to a "Sent" chip; off the bridge
// the replies are for reading and "Answer in Claude" jumps to the session.
Item {
    id: root

    property alias sessionID: stepModel.sessionID
    // The session's own signal colour, as its card shows it.
    property alias sessionSignal: stepModel.sessionSignal
    readonly property NextStepCardModel model: stepModel
    readonly property color signalColour: stepModel.signalColour

    visible: !stepModel.isEmpty
    Latch.signalColour: signalColour
    implicitHeight: stepModel.isEmpty ? 0 : column.implicitHeight

    NextStepCardModel {
        id: stepModel
    }

    Column {
        id: column

        width: parent.width
        spacing: 7

        Item {
            objectName: "nextStepAsk"
            visible: stepModel.hasAsk
            width: parent.width
            height: askEdit.implicitHeight / askStyle.magnification

            TextEdit {
                id: askEdit

                objectName: "nextStepAskText"
                width: parent.width * askStyle.magnification
                scale: 1 / askStyle.magnification
                transformOrigin: Item.TopLeft
                textFormat: TextEdit.PlainText
                readOnly: true
                wrapMode: TextEdit.Wrap
                color: root.Latch.signalInk
                selectionColor: LatchPalette.azure
            }

            InlineMarkdown {
                id: askStyle

                document: askEdit.textDocument
                text: stepModel.ask
                textStyle: TextStyle.Callout
                weight: 600
                scale: Latch.textScale
            }
        }

        BridgeReceiptChip {
            objectName: "sentChip"
            visible: stepModel.sentLabel !== ""
            text: "Sent · " + stepModel.sentLabel
            icon: "arrow.up"
            isGreen: true
            scale: visible ? 1 : 0.94
            opacity: visible ? 1 : 0

            Behavior on scale  {
                NumberAnimation {
                    duration: 220
                    easing.type: Easing.OutCubic
                }
            }

            Behavior on opacity  {
                NumberAnimation {
                    duration: 220
                    easing.type: Easing.OutCubic
                }
            }
        }

        Repeater {
            model: stepModel.sentLabel === "" ? stepModel.replies : []
            onItemAdded: (index, item) => {
                const row = item as NextStepReplyRow;
                row.signalColour = Qt.binding(() => root.signalColour);
                row.sends = Qt.binding(() => stepModel.isBridged);
                row.chosen.connect(() => stepModel.sendReply(row.index));
            }

            delegate: NextStepReplyRow {
                required property var modelData

                objectName: "replyRow"
                width: parent ? parent.width : 0
                label: modelData.label
                text: modelData.text
            }
        }

        Row {
            objectName: "nextStepButtons"
            visible: stepModel.sentLabel === "" && stepModel.hasButtons
            spacing: 7

            PrimaryButton {
                objectName: "answerInClaude"
                visible: stepModel.showsAnswerInClaude
                anchors.verticalCenter: parent.verticalCenter
                label: "Answer in Claude"
                icon: "arrow.up.forward"
                signalColour: root.signalColour
                onClicked: stepModel.answerInClaude()
            }

            Repeater {
                model: stepModel.appActions
                onItemAdded: (index, item) => (item as SecondaryButton).clicked.connect(() => stepModel.answerInClaude())

                delegate: SecondaryButton {
                    required property string modelData

                    objectName: "appAction"
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    label: modelData
                    icon: "arrow.up.forward"
                }
            }

            SecondaryButton {
                objectName: "markRead"
                visible: stepModel.showsMarkRead
                anchors.verticalCenter: parent.verticalCenter
                label: "Mark read"
                icon: "checkmark"
                onClicked: stepModel.markRead(root.Latch.presence)
            }
        }
    }
}
