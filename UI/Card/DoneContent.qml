import QtQuick
import QtQuick.Layouts
import Brimlatch.Latch
import Brimlatch.Card
import Brimlatch.Morph
import Brimlatch.Requests

// An unread finish's card: the state line ("Done", or "Question" when its
// next-step box asks), the finish disc with the turn's diff, the headline,
// the summary, the plan foot, the next-step card's place, and the where
// line with "Mark read", then the notes.
ColumnLayout {
    id: root

    // The card's session; by default the one its card names for its chips.
    property string sessionID: CardChip.card
    property bool dock
    property bool isProjectNameAmbiguous
    property bool isHovering: contentHover.hovered
    property real cacheClock
    // The next-step card of the session's box; given the session when loaded.
    property Component nextStepCard: Component {
        NextStepCard {
        }
    }
    property string pasteboard: "general"
    // The card-to-page morph: who owns the mark, title and state word.
    property int morphOwner: dock ? MorphPartReport.None : MorphPartReport.Card
    property string statusStyled: finishedModel.statusStyled
    readonly property alias header: headerModel
    readonly property alias finished: finishedModel
    readonly property alias work: workModel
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

    WorkContentModel {
        id: workModel

        sessionID: root.sessionID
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
        objectName: "doneStateLine"
        Layout.fillWidth: true
        Layout.preferredHeight: 24
        actions: actionsModel
        brand: headerModel.brand
        word: finishedModel.doneWord
        colour: LatchPalette.green
        trailing: finishedModel.stateDetail
        isHovering: root.isHovering
        morphOwner: root.morphOwner
        cardID: root.sessionID
    }

    RowLayout {
        Layout.topMargin: 10
        Layout.fillWidth: true
        spacing: 10

        StateDisc {
            objectName: "doneDisc"
            Layout.preferredWidth: 46
            Layout.preferredHeight: 46
            kind: StateDisc.Done
        }

        Item {
            Layout.fillWidth: true
        }

        DiffSummary {
            objectName: "doneDiff"
            visible: finishedModel.turnFiles.length > 0
            files: finishedModel.turnFiles
        }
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
        objectName: "doneStatus"
        Layout.topMargin: 4
        Layout.fillWidth: true
        styledText: root.statusStyled
        textStyle: TextStyle.Callout
        color: Latch.text2
        maximumLineCount: 2
    }

    TileFoot {
        objectName: "donePlanFoot"
        visible: workModel.planFootFinished !== ""
        Layout.topMargin: 8
        Layout.fillWidth: true
        text: workModel.planFootFinished
        symbol: "list.bullet"
    }

    Loader {
        objectName: "nextStepCard"
        active: finishedModel.showsNextStepCard && root.nextStepCard !== null
        visible: active
        Layout.topMargin: 10
        Layout.fillWidth: true
        sourceComponent: root.nextStepCard
        onLoaded: {
            const card = item as NextStepCard;
            if (!card)
                return;
            card.sessionID = Qt.binding(() => root.sessionID);
            card.sessionSignal = Qt.binding(() => finishedModel.signalColour);
        }
    }

    Item {
        Layout.fillHeight: true
        Layout.minimumHeight: 10
    }

    RowLayout {
        objectName: "doneWhereRow"
        Layout.fillWidth: true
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
            objectName: "markRead"
            visible: finishedModel.showsDoneMarkRead
            Layout.rightMargin: -10
            compact: true
            label: "Mark read"
            icon: "checkmark"
            onClicked: finishedModel.markRead(Latch.presence)
        }
    }

    CardNotes {
        objectName: "doneNotes"
        Layout.topMargin: notesModel.hasJumpFailure ? 8 : 0
        Layout.fillWidth: true
        notes: notesModel
    }
}
