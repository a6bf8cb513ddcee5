import QtQuick
import Brimlatch.Latch
import Brimlatch.Requests

// A tool-permission request's part of a card: the tool call's detail over
// the answers. After an answer the receipt row stands in the buttons'
// place; before a bulk allow, the list of what it covers; while denying
// with a note, the note field; otherwise the answer buttons, dimmed and
// deaf while the request is armed, with the arming bar filling under them.
// It holds no state: the card's model decides and takes every press.
Column {
    id: root

    property ToolDetailModel detail: null
    property bool showsDetail: false
    property bool answered: false
    // RequestControls' values: 0 receipt, 1 cover list, 2 deny note, 3 buttons.
    property int controls: 3
    property int receiptKind: RequestMarks.Allowed
    property string receiptText
    property var coveredAsks: []
    property string note
    property bool armed: false
    property color signalColour: LatchPalette.amber
    property bool canApprove: true
    property bool canDeny: true
    property bool offersNote: false
    property bool supportsAlwaysAllow: false
    property string sessionSubtitle
    property bool showsKeyHint: false
    property bool compact: false
    // "list" or "dock", naming the row for the width diagnostics.
    property string presentationName: "list"
    // The bulk buttons a card places after the answers, or null.
    property Component bulkButtons: null
    // The card's ask side, handed to the bulk buttons.
    property var askCard: null
    readonly property bool menuOpen: allow.menuOpen || allowFlowing.menuOpen

    signal allowOnce
    signal allowForSession
    signal allowAlways
    signal deny
    signal startNote
    signal noteEdited(string note)
    signal noteSent(string note)
    signal noteCancelled
    signal noteEnded
    signal coverConfirmed
    signal coverCancelled

    spacing: 6

    // One view per request shown, handed over from the answered one to the
    // next.
    HandOver {
        objectName: "toolDetail"
        visible: root.showsDetail
        width: root.width
        height: visible ? implicitHeight : 0
        value: root.detail ? root.detail.view : null

        content: ToolDetailView {
        }
    }

    Item {
        objectName: "receiptRow"
        visible: root.controls === 0
        width: root.width
        height: visible ? 30 : 0

        AnswerReceiptChip {
            objectName: "receiptChip"
            width: Math.min(implicitWidth, root.width - 8)
            kind: root.receiptKind
            text: root.receiptText
        }

        // A tap on the receipt reaches neither the card nor anything under it.
        MouseArea {
            anchors.fill: parent
        }
    }

    // Made only while a bulk allow waits for its confirm, so that no
    // "Allow these" control stands in the accessibility tree before then.
    Loader {
        objectName: "bulkCoverListSlot"
        active: root.controls === 1
        visible: active
        width: root.width

        // The list is made in this file and reads its controls by id.
        // qmllint disable unqualified
        sourceComponent: BulkCoverList {
            objectName: "bulkCoverList"
            width: root.width
            asks: root.coveredAsks
            signalColour: root.signalColour
            onConfirm: root.coverConfirmed()
            onCancel: root.coverCancelled()
        }
        // qmllint enable unqualified
    }

    DenyNoteField {
        objectName: "denyNote"
        visible: root.controls === 2
        width: root.width
        note: root.note
        signalColour: root.signalColour
        onEdited: text => root.noteEdited(text)
        onSend: text => root.noteSent(text)
        onCancel: root.noteCancelled()
        onEndedEditing: root.noteEnded()
    }

    Item {
        objectName: "answerButtons"
        visible: root.controls === 3
        width: root.width
        height: visible ? buttons.height : 0

        Item {
            id: buttons

            objectName: "answerRow"
            width: parent.width
            height: root.compact ? flowing.height : 30
            opacity: root.armed ? 0.42 : 1

            FitProbe {
                id: inRow

                visible: !root.compact
                width: parent.width
                height: 30
                name: "card.permission." + root.presentationName
                kind: "row"

                Item {
                    Row {
                        id: answers

                        spacing: 8

                        AllowSplitButton {
                            id: allow

                            objectName: "allowSplit"
                            visible: root.canApprove
                            signalColour: root.signalColour
                            supportsAlwaysAllow: root.supportsAlwaysAllow
                            sessionSubtitle: root.sessionSubtitle
                            onAllowOnce: root.allowOnce()
                            onAllowForSession: root.allowForSession()
                            onAllowAlways: root.allowAlways()
                        }

                        SecondaryButton {
                            objectName: "denyButton"
                            visible: root.canDeny
                            label: "Deny"
                            onClicked: root.deny()
                        }

                        QuietButton {
                            objectName: "denyNoteButton"
                            visible: root.offersNote
                            label: "Deny with a note…"
                            onClicked: root.startNote()
                        }
                    }

                    // At the row's end, after a flexible space of at least 8.
                    Loader {
                        objectName: "bulkButtonsSlot"
                        x: Math.max(answers.width + 8, parent.width - width)
                        anchors.verticalCenter: answers.verticalCenter
                        sourceComponent: root.bulkButtons
                        active: !root.compact && root.bulkButtons !== null
                        onLoaded: item.card = root.askCard
                    }

                    LatchText {
                        objectName: "keyHint"
                        visible: root.showsKeyHint
                        anchors.right: parent.right
                        anchors.verticalCenter: answers.verticalCenter
                        text: RequestMarks.allowDenyHint
                        textStyle: TextStyle.Footnote
                        color: Latch.text3
                        Accessible.ignored: true
                    }
                }
            }

            AnswerFlow {
                id: flowing

                visible: root.compact
                width: parent.width
                name: "card.permission." + root.presentationName
                spacing: 8

                AllowSplitButton {
                    id: allowFlowing

                    objectName: "allowSplit"
                    visible: root.canApprove
                    signalColour: root.signalColour
                    supportsAlwaysAllow: root.supportsAlwaysAllow
                    sessionSubtitle: root.sessionSubtitle
                    onAllowOnce: root.allowOnce()
                    onAllowForSession: root.allowForSession()
                    onAllowAlways: root.allowAlways()
                }

                SecondaryButton {
                    objectName: "denyButton"
                    visible: root.canDeny
                    label: "Deny"
                    onClicked: root.deny()
                }

                QuietButton {
                    objectName: "denyNoteButton"
                    visible: root.offersNote
                    label: "Deny with a note…"
                    onClicked: root.startNote()
                }

                Loader {
                    objectName: "bulkButtonsSlot"
                    sourceComponent: root.bulkButtons
                    active: root.compact && root.bulkButtons !== null
                    onLoaded: item.card = root.askCard
                    visible: active
                }
            }
        }

        // Armed, every press on the buttons is swallowed.
        MouseArea {
            objectName: "armedShield"
            visible: root.armed
            anchors.fill: buttons
        }

        // A new bar for each arming, so each one fills from empty.
        Loader {
            id: armBar

            objectName: "armBarSlot"
            active: root.armed
            width: buttons.width
            y: buttons.height + 2
            onLoaded: (armBar.item as ArmBar).color = Qt.binding(() => root.signalColour)

            sourceComponent: ArmBar {
                objectName: "armBar"
            }
        }
    }
}
