import QtQuick
import QtQuick.Layouts
import Brimlatch.Latch
import Brimlatch.Card
import Brimlatch.Morph

// What a card shows while its agent works: the state line (with the folder
// and, on hover, the buttons; a narrower variant drops their labels), the
// running clock and plan ring, the headline, the live activity line, the
// plan, helpers and chips feet, and the notes at the bottom.
ColumnLayout {
    id: root

    // The card's session; by default the one its card names for its chips.
    property string sessionID: CardChip.card
    property bool dock
    property bool isProjectNameAmbiguous
    property bool isHovering: contentHover.hovered
    // The card's clock for the cache chip (seconds since 1970; 0: now).
    property real cacheClock
    property string pasteboard: "general"
    // The card-to-page morph: who owns the mark, title and state word.
    property int morphOwner: dock ? MorphPartReport.None : MorphPartReport.Card
    readonly property alias header: headerModel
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

    FirstThatFits {
        objectName: "workStateLine"
        Layout.fillWidth: true
        Layout.preferredHeight: 24

        WorkStateVariant {
            objectName: "labelledVariant"
            actions: actionsModel
            brand: headerModel.brand
            folder: headerModel.folderSubtitle
            fullPath: headerModel.cwd
            pasteboard: root.pasteboard
            isHovering: root.isHovering
            morphOwner: root.morphOwner
            cardID: root.sessionID
            labelled: true
        }

        WorkStateVariant {
            objectName: "unlabelledVariant"
            actions: actionsModel
            brand: headerModel.brand
            folder: headerModel.folderSubtitle
            fullPath: headerModel.cwd
            pasteboard: root.pasteboard
            isHovering: root.isHovering
            morphOwner: root.morphOwner
            cardID: root.sessionID
            labelled: false
        }
    }

    RowLayout {
        objectName: "clockRow"
        Layout.topMargin: 10
        Layout.fillWidth: true
        spacing: 8

        TileClock {
            objectName: "workClock"
            startedAt: workModel.clockSince
        }

        Item {
            Layout.fillWidth: true
        }

        PlanRing {
            objectName: "planRing"
            size: 46
            animated: true
            fraction: workModel.ringFraction
            label: workModel.ringLabel
        }
    }

    CardHeadline {
        morphOwner: root.morphOwner
        cardID: root.sessionID
        objectName: "workHeadline"
        Layout.topMargin: 10
        Layout.fillWidth: true
        title: headerModel.title
        machine: headerModel.machine
        isDemo: headerModel.isDemo
        textStyle: TextStyle.WorkTitle
    }

    StyledStatus {
        objectName: "liveLine"
        Layout.topMargin: 4
        Layout.fillWidth: true
        styledText: workModel.liveStyled
        textStyle: TextStyle.Callout
        weight: 600
        Latch.signalColour: LatchPalette.azure
        color: Latch.signalInk
        maximumLineCount: 1
    }

    Column {
        objectName: "workFoot"
        Layout.topMargin: 10
        Layout.fillWidth: true
        spacing: 4

        TileFoot {
            objectName: "planFoot"
            visible: workModel.planFoot !== ""
            width: parent.width
            text: workModel.planFoot
            symbol: "list.bullet"
        }

        TileFoot {
            objectName: "helpersFoot"
            visible: workModel.helpersLine !== ""
            width: parent.width
            text: workModel.helpersLine
            symbol: "person.2.fill"
            help: workModel.helpersHelp
        }

        MetaChips {
            objectName: "tileChips"
            visible: headerModel.hasMetaChips || headerModel.showsModel
            width: parent.width
            header: headerModel
            showsModel: true
        }
    }

    Item {
        Layout.fillHeight: true
    }

    CardNotes {
        objectName: "workNotes"
        Layout.topMargin: notesModel.hasJumpFailure ? 8 : 0
        Layout.fillWidth: true
        notes: notesModel
    }
}
