import QtQuick
import QtQuick.Layouts
import Brimlatch.Latch
import Brimlatch.Card
import Brimlatch.Morph

// An unread failure's card: the state line, the failure disc, the headline,
// what failed, and a row of the where line with "Open in <host>" and "Mark
// read" (under the where line when the row does not fit), then the notes.
ColumnLayout {
    id: root

    // The card's session; by default the one its card names for its chips.
    property string sessionID: CardChip.card
    property bool dock
    property bool isProjectNameAmbiguous
    property bool isHovering: contentHover.hovered
    property real cacheClock
    property string pasteboard: "general"
    // The card-to-page morph: who owns the mark, title and state word.
    property int morphOwner: dock ? MorphPartReport.None : MorphPartReport.Card
    // The shown status's words as escaped rich text; the session's own by
    // default (the frame gives the answered or shown ask's).
    property string statusStyled: finishedModel.statusStyled
    readonly property alias header: headerModel
    readonly property alias finished: finishedModel
    readonly property alias actions: actionsModel
    readonly property alias notes: notesModel

    spacing: 0

    HoverHandler {
        id: contentHover
    }

    CardHeaderModel {
        id: headerModel

        sessionID: root.sessionID
        dock: root.dock
        isProjectNameAmbiguous: root.isProjectNameAmbiguous
        cacheClock: root.cacheClock
    }

    FinishedContentModel {
        id: finishedModel

        sessionID: root.sessionID
        isProjectNameAmbiguous: root.isProjectNameAmbiguous
    }

    CardActionsModel {
        id: actionsModel

        sessionID: root.sessionID
        isProjectNameAmbiguous: root.isProjectNameAmbiguous
    }

    CardNotesModel {
        id: notesModel

        sessionID: root.sessionID
    }

    MinuteClock {
        onTicked: finishedModel.tick()
    }

    CardStateLine {
        objectName: "failedStateLine"
        Layout.fillWidth: true
        Layout.preferredHeight: 24
        actions: actionsModel
        brand: headerModel.brand
        word: "Failed"
        colour: LatchPalette.red
        trailing: finishedModel.stateDetail
        isHovering: root.isHovering
        morphOwner: root.morphOwner
        cardID: root.sessionID
    }

    StateDisc {
        objectName: "failedDisc"
        Layout.topMargin: 10
        Layout.preferredWidth: 46
        Layout.preferredHeight: 46
        kind: StateDisc.Failed
    }

    CardHeadline {
        morphOwner: root.morphOwner
        cardID: root.sessionID
        Layout.topMargin: 10
        Layout.fillWidth: true
        title: headerModel.title
        machine: headerModel.machine
        isDemo: headerModel.isDemo
    }

    StyledStatus {
        objectName: "failedStatus"
        Layout.topMargin: 4
        Layout.fillWidth: true
        styledText: root.statusStyled
        textStyle: TextStyle.Callout
        weight: 600
        Latch.signalColour: LatchPalette.red
        color: Latch.signalInk
        maximumLineCount: 2
    }

    Item {
        Layout.fillHeight: true
        Layout.minimumHeight: 10
    }

    FirstThatFits {
        objectName: "failedActionRow"
        Layout.fillWidth: true

        RowLayout {
            objectName: "wideRow"
            spacing: 8

            WhereLine {
                Layout.fillWidth: true
                Layout.maximumWidth: implicitWidth
                header: headerModel
                pasteboard: root.pasteboard
            }

            Item {
                Layout.fillWidth: true
                Layout.minimumWidth: 8
            }

            QuietButton {
                objectName: "openInHost"
                visible: finishedModel.showsOpenInHost
                compact: true
                label: finishedModel.openInHostLabel
                icon: "arrow.up.forward"
                onClicked: finishedModel.openInHost()
            }

            QuietButton {
                objectName: "markRead"
                visible: finishedModel.showsFailureMarkRead
                Layout.rightMargin: -10
                compact: true
                label: "Mark read"
                icon: "checkmark"
                onClicked: finishedModel.markRead(Latch.presence)
            }
        }

        ColumnLayout {
            objectName: "narrowRows"
            spacing: 6

            WhereLine {
                Layout.fillWidth: true
                header: headerModel
                pasteboard: root.pasteboard
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                QuietButton {
                    objectName: "openInHostNarrow"
                    visible: finishedModel.showsOpenInHost
                    Layout.leftMargin: -10
                    compact: true
                    label: finishedModel.openInHostLabel
                    icon: "arrow.up.forward"
                    onClicked: finishedModel.openInHost()
                }

                Item {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 8
                }

                QuietButton {
                    objectName: "markReadNarrow"
                    visible: finishedModel.showsFailureMarkRead
                    Layout.rightMargin: -10
                    compact: true
                    label: "Mark read"
                    icon: "checkmark"
                    onClicked: finishedModel.markRead(Latch.presence)
                }
            }
        }
    }

    CardNotes {
        objectName: "failedNotes"
        Layout.topMargin: notesModel.hasJumpFailure ? 8 : 0
        Layout.fillWidth: true
        notes: notesModel
    }
}
