import QtQuick
import QtQuick.Controls
import Brimlatch.Latch
import Brimlatch.Requests

// What a card shows for a prompt of the agent's host application: the
// approval's command and its answers beside "Open in <host>", a lone
// primary "Open in <host>" for any other prompt, or the held next-step box.
// While a replacing ask is armed the answers are dimmed and swallow presses.
Item {
    id: root

    property AskCardState card: null
    // The session's signal colour.
    property color signalColour: LatchPalette.amber
    // The held next-step box, in place of the host's buttons; given the
    // session when loaded.
    property Component nextStepCard: Component {
        NextStepCard {
        }
    }
    readonly property HostPromptModel model: HostPromptModel {
        card: root.card
    }

    // The allow control of the decisions: "Allow" with a menu of the wider
    // grant, "Allow" alone, or "Allow for this session" alone.
    component AllowControl: Row {
        id: allow

        required property HostPromptModel prompt
        required property color signalColour

        spacing: 2
        visible: prompt.allowControl !== ""

        PrimaryButton {
            objectName: allow.prompt.allowControl === "allowForSession" ? "host_allowForSession" : "host_allow"
            label: allow.prompt.allowControl === "allowForSession" ? "Allow for this session" : "Allow"
            icon: "checkmark"
            signalColour: allow.signalColour
            onClicked: {
                if (allow.prompt.allowControl === "allowForSession")
                    allow.prompt.allowForSession();
                else
                    allow.prompt.allow();
            }
        }

        QuietButton {
            objectName: "host_more"
            visible: allow.prompt.allowControl === "allowMenu"
            label: "More ways to allow"
            icon: "chevron.down"
            showsLabel: false
            onClicked: more.popup()

            Menu {
                id: more

                MenuItem {
                    text: "Allow for this session"
                    onTriggered: allow.prompt.allowForSession()
                }
            }
        }
    }

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight
    visible: model.mode !== HostPromptModel.None

    Column {
        id: column

        width: root.width
        spacing: 6

        Loader {
            objectName: "nextStepSlot"
            active: root.model.mode === HostPromptModel.NextStepHold && root.nextStepCard !== null
            visible: active
            width: parent.width
            sourceComponent: root.nextStepCard
            onLoaded: {
                const box = item as NextStepCard;
                if (!box)
                    return;
                box.sessionID = Qt.binding(() => root.card ? root.card.sessionID : "");
                box.sessionSignal = Qt.binding(() => root.signalColour);
            }
        }

        // The command as the tool-call detail shows it, with a format
        // character that could hide what runs spelled out.
        ToolDetailView {
            objectName: "hostCommand"
            visible: root.model.mode === HostPromptModel.Approval && !root.model.commandDetail.isEmpty
            width: parent.width
            detail: root.model.commandDetail
        }

        Item {
            objectName: "hostApproval"
            visible: root.model.mode === HostPromptModel.Approval
            width: parent.width
            implicitHeight: answers.implicitHeight
            height: visible ? implicitHeight : 0

            AnswerFlow {
                id: answers

                name: "card.hostApproval"
                width: parent.width
                spacing: 7
                lineSpacing: 7
                opacity: root.model.isArmed ? 0.42 : 1

                AllowControl {
                    visible: root.model.allowFirst && root.model.allowControl !== ""
                    prompt: root.model
                    signalColour: root.signalColour
                }

                SecondaryButton {
                    objectName: "host_deny"
                    visible: root.model.offersDeny
                    label: "Deny"
                    onClicked: root.model.deny()
                }

                // The same control, after "Deny" on a wide panel.
                AllowControl {
                    visible: !root.model.allowFirst && root.model.allowControl !== ""
                    prompt: root.model
                    signalColour: root.signalColour
                }

                SecondaryButton {
                    objectName: "host_open"
                    label: root.model.openLabel
                    icon: "arrow.up.forward"
                    onClicked: root.model.openInHost()
                }
            }

            // Armed: every press is swallowed, and the bar fills.
            MouseArea {
                objectName: "hostArmShield"
                anchors.fill: answers
                visible: root.model.isArmed
            }

            ArmBar {
                visible: root.model.isArmed
                width: answers.width
                y: answers.height + 4 - height
                color: root.signalColour
            }
        }

        PrimaryButton {
            objectName: "openInHostPrimary"
            visible: root.model.mode === HostPromptModel.OpenInHost
            label: root.model.openLabel
            icon: "arrow.up.forward"
            signalColour: root.signalColour
            onClicked: root.model.openInHost()
        }
    }
}
