import QtQuick
import Brimlatch.Latch
import Brimlatch.Card
import Brimlatch.Morph
import Brimlatch.Requests

// The card of one agent session, over its SessionCardModel (`root.card`),
// which keeps the card's view state and derives everything its contents
// read. The list card sits on a tile (except an earlier session's line), a
// compact ask is one line, and the frame records the card's and its parts'
// frames for the card-to-page morph. Docked in its conversation page
// (presentation Dock) the card is the compact dock entry instead, whatever
// its kind: a row of the state badge and the ask cluster, the status text,
// then the attention content and the notes, on a tile lit only by an
// approval or a question; a press on it opens nothing.
// Slots. Each is a Loader named after it ("headerWhereSlot", …) that loads
// the Component property of the same name without "Slot" (null: the slot
// is empty and takes no room). A later view fills its slot by giving that
// property a default in this file, e.g.
//     property Component headerWhere: Component { WhereLine { card: root.card } }
// (or a caller sets the property). The loaded view reads `root.card`
// (SessionCardModel), `root.entry` (the list row: id, title, brand,
// rowState, stateLabel, stateWords) and, in the ask header, `root.askHeader`,
// `root.askActions` and `root.askNotes`. A slot's `active` never reads the
// loader's own `sourceComponent`: the loader announces it again once its item
// is made, which would turn the binding round on itself.
//   headerWhere        the where line under the title (ask header)
//   headerBadge        the machine badge beside the title
//   headerPill         the demo pill beside the title
//   metaChips          the header's meta chips (wide panel: in the header;
//                      narrow: their own wrapping row under the status line)
//   hoverActions       the labelled hover actions, shown while hovered in
//                      place of the ask badge
//   notes              the jump and host-link notes and the helper list
//                      (a card without notes of its own shows `jumpNote`)
//   workContent        the working content        (kind work)
//   failedContent      the failed content         (kind failed)
//   doneContent        the finished content       (kind done)
//   earlierContent     the earlier line, untiled  (kind earlier)
//   askCluster         the ask cluster and pager, over the status line's
//                      trailing corner; its width keeps the text clear
//   bulkButtons        the bulk allow and deny buttons after the answer row
//   hostPromptControls the host prompt controls   (request HostPrompt)
//   handedBackContent  the handed-back content    (request HandedBack,
//                      AnswerInHost, and a quiet ask)
//   questionForm       the question form          (request Question)
//   planCard           the plan review card       (request Plan)
//   nextStepCard       the next-step card         (request NextStep)
// Until their views arrive, non-ask kinds show mark, title and state chip,
// and asks without their view show their status text and no answer
// controls.
Item {
    id: root

    // The list row: id, title, brand, rowState, stateLabel, stateWords.
    required property var entry
    property SessionCardSource source: null
    property int presentation: SessionCardModel.List
    property bool compactAsk: false
    // Given with compactAsk: the list expands the compact ask.
    property bool canExpandAsk: false
    // The deck's kind for this card, or -1.
    property int deckKind: -1
    property bool isProjectNameAmbiguous: false
    property int textStyle: TextStyle.TileTitle
    // Why the session's latest jump did not land, while that is shown.
    property string jumpNote: ""
    readonly property SessionCardModel card: model
    readonly property bool docked: presentation === SessionCardModel.Dock
    readonly property bool showsAsk: model.kind === SessionCardModel.Ask
    // The status text, attention content and notes: the full ask card's, or
    // the dock entry's.
    readonly property bool showsAskArea: docked || (showsAsk && !compactAsk)
    readonly property bool tiled: docked || model.kind !== SessionCardModel.Earlier
    readonly property bool compactWidth: Latch.panelWidthClass === PanelWidthClass.Compact
    readonly property int morphOwner: presentation === SessionCardModel.List ? MorphPartReport.Card : MorphPartReport.None
    // The colour that lights the tile, or undefined: the dock is lit only by
    // an approval or a question.
    readonly property var litColour: docked ? (dockLine.isLit ? dockLine.litColour : undefined) : (model.isLit ? model.litColour : undefined)

    // What the ask header shows of the session; they follow it only while
    // the card asks or is docked (the other contents keep their own).
    readonly property string askSessionID: showsAsk || docked ? model.sessionID : ""
    readonly property CardHeaderModel askHeader: CardHeaderModel {
        sessionID: root.askSessionID
        dock: root.presentation === SessionCardModel.Dock
        isProjectNameAmbiguous: root.isProjectNameAmbiguous
        // The card's clock counts from 2001, the header's from 1970.
        cacheClock: model.cacheClock + 978307200
    }
    readonly property CardActionsModel askActions: CardActionsModel {
        sessionID: root.askSessionID
        isProjectNameAmbiguous: root.isProjectNameAmbiguous
    }
    readonly property CardNotesModel askNotes: CardNotesModel {
        sessionID: root.askSessionID
    }

    // The defaults below are made in this card and read its models by id
    // (this Qt has no pragma that binds a component to its creation context).
    // qmllint disable unqualified
    property Component headerWhere: Component {
        WhereLine {
            header: root.askHeader
        }
    }
    property Component headerBadge: Component {
        MachineBadge {
            objectName: "machineBadge"
            name: root.askHeader.machine
        }
    }
    property Component headerPill: Component {
        MetaPill {
            objectName: "demoPill"
            text: "Demo"
        }
    }
    property Component metaChips: Component {
        MetaChips {
            header: root.askHeader
        }
    }
    property Component hoverActions: Component {
        HoverActions {
            actions: root.askActions
            labelled: true
            shown: root.card.isHovering
        }
    }
    property Component notes: Component {
        Column {
            spacing: 6

            CardNotes {
                objectName: "askNotes"
                width: parent.width
                spacing: root.docked ? 8 : 6
                notes: root.askNotes
            }

            // The dock's notes have no helper list.
            SubagentList {
                objectName: "askHelpers"
                width: parent.width
                running: root.docked ? [] : root.card.subagents.running || []
                done: root.docked ? 0 : root.card.subagents.done || 0
                asking: root.docked ? [] : root.card.subagents.asking || []
                lit: root.card.subagents.lit || ""
                signal: root.card.subagents.signal || "white"
            }
        }
    }
    // qmllint enable unqualified
    property Component workContent: Component {
        WorkContent {
        }
    }
    property Component failedContent: Component {
        FailedContent {
        }
    }
    property Component doneContent: Component {
        DoneContent {
        }
    }
    property Component earlierContent: Component {
        EarlierLine {
        }
    }
    // The ask side of the card, as the request controls read it.
    readonly property CardAskState asks: CardAskState {
        model: root.card
    }
    // The dock entry's words and colours (followed only while docked). The
    // linter (Qt 6.4) does not see the card's ask side derive from the type
    // asked for.
    readonly property DockLine dockLine: DockLine {
        card: root.docked ? root.asks : null // qmllint disable type
    }
    // The request controls fill their slots; each is handed the card's
    // ask side when loaded.
    property Component askCluster: AskCluster {
    }
    property Component bulkButtons: BulkButtons {
    }
    property Component hostPromptControls: HostPromptControls {
    }
    property Component handedBackContent: HandedBackContent {
    }
    property Component questionForm: QuestionForm {
    }
    property Component planCard: Component {
        PlanCard {
        }
    }
    property Component nextStepCard: Component {
        NextStepCard {
        }
    }

    signal opened(string sessionID)
    // A tap on a compact ask: the list expands it.
    signal expandAsk

    implicitHeight: tiled ? body.implicitHeight + 28 : body.implicitHeight
    Accessible.role: Accessible.Grouping
    Accessible.name: docked ? dockLine.label : root.entry.title || ""
    // The contents below read the card's session from here.
    CardChip.card: model.sessionID

    SessionCardModel {
        id: model

        source: root.source
        sessionID: root.entry.id || ""
        presentation: root.presentation
        compactAsk: root.compactAsk
        deckKind: root.deckKind
        isProjectNameAmbiguous: root.isProjectNameAmbiguous
        compactWidth: root.compactWidth
        panelVisible: Latch.presence ? Latch.presence.isExpanded && Latch.presence.isOnScreen : true
    }

    // The morph travels from the list card: the docked one reports nothing.
    CardFrameReport {
        cardID: root.docked ? "" : root.entry.id
    }

    TileSurface {
        objectName: "tileSurface"
        anchors.fill: parent
        visible: root.tiled
        fill: root.litColour !== undefined ? root.litColour : LatchPalette.tile
        isHovering: model.isHovering
    }

    HoverHandler {
        onHoveredChanged: model.setHovering(hovered)
    }

    // The tile's menu (a list card's only: the dock entry has none).
    CardMenuOpener {
        id: menuOpener

        objectName: "cardMenuOpener"
        sessionID: model.sessionID
        isProjectNameAmbiguous: root.isProjectNameAmbiguous
    }

    MouseArea {
        objectName: "cardPress"
        anchors.fill: parent
        enabled: root.tiled
        acceptedButtons: root.presentation === SessionCardModel.List ? Qt.LeftButton | Qt.RightButton : Qt.LeftButton
        // A press on the docked card's free space does nothing, and goes
        // no further.
        onClicked: mouse => {
            if (root.docked)
                return;
            if (mouse.button === Qt.RightButton) {
                menuOpener.open(this, mouse.x, mouse.y);
            } else if (root.compactAsk && root.showsAsk) {
                if (root.canExpandAsk)
                    root.expandAsk();
            } else if (model.press()) {
                root.opened(root.entry.id);
            }
        }
    }

    Column {
        id: body

        objectName: "cardBody"
        x: root.tiled ? 16 : 0
        y: root.tiled ? 14 : 0
        width: Math.max(0, root.width - 2 * x)
        Latch.litTile: root.litColour

        // Non-ask kinds: their content's view, else mark, title and chip.
        Loader {
            objectName: "workContentSlot"
            width: parent.width
            sourceComponent: root.workContent
            active: !root.docked && model.kind === SessionCardModel.Work && root.workContent !== null
            visible: active
        }

        Loader {
            objectName: "failedContentSlot"
            width: parent.width
            sourceComponent: root.failedContent
            active: !root.docked && model.kind === SessionCardModel.Failed && root.failedContent !== null
            visible: active
        }

        Loader {
            objectName: "doneContentSlot"
            width: parent.width
            sourceComponent: root.doneContent
            active: !root.docked && model.kind === SessionCardModel.Done && root.doneContent !== null
            visible: active
        }

        Loader {
            objectName: "earlierContentSlot"
            width: parent.width
            sourceComponent: root.earlierContent
            active: !root.docked && model.kind === SessionCardModel.Earlier && root.earlierContent !== null
            visible: active
        }

        // The header: mark, title (with the where line under it), the meta
        // chips on a wide panel, and the trailing badge or hover actions.
        Item {
            id: header

            readonly property bool standsIn: !root.showsAsk && !(model.kind === SessionCardModel.Work && root.workContent) && !(model.kind === SessionCardModel.Failed && root.failedContent) && !(model.kind === SessionCardModel.Done && root.doneContent) && !(model.kind === SessionCardModel.Earlier && root.earlierContent)
            readonly property bool compact: root.showsAsk && root.compactAsk
            readonly property real markSize: compact ? 16 : 18

            objectName: "cardHeader"
            visible: !root.docked && (root.showsAsk || standsIn)
            width: parent.width
            height: visible ? Math.max(30, titleColumn.implicitHeight) : 0

            MorphPartReport {
                id: markReport

                objectName: "cardMark"
                width: header.markSize
                height: header.markSize
                anchors.verticalCenter: parent.verticalCenter
                part: PanelPresence.Mark
                owner: root.morphOwner
                cardID: root.entry.id

                AgentMark {
                    brand: root.entry.brand || ""
                    size: header.markSize
                }
            }

            Column {
                id: titleColumn

                x: markReport.width + 11
                width: Math.max(80, header.width - x - trailing.width - 8 - chipsInHeader.width)
                anchors.verticalCenter: parent.verticalCenter
                spacing: 1

                Row {
                    spacing: 8
                    width: parent.width

                    MorphPartReport {
                        objectName: "cardTitle"
                        width: Math.max(0, Math.min(implicitWidth, titleColumn.width - (header.compact && !root.compactWidth ? compactStatus.width + 8 : 0) - (badgeSlot.active ? badgeSlot.width + 8 : 0) - (pillSlot.active ? pillSlot.width + 8 : 0)))
                        anchors.verticalCenter: parent.verticalCenter
                        part: PanelPresence.Title
                        owner: root.morphOwner
                        cardID: root.entry.id

                        LatchText {
                            width: parent.width
                            text: root.entry.title || ""
                            textStyle: header.compact ? TextStyle.WorkTitle : root.textStyle
                            color: Latch.text1
                            maximumLineCount: 1
                            elide: Text.ElideRight
                        }
                    }

                    Loader {
                        id: badgeSlot

                        objectName: "headerBadgeSlot"
                        anchors.verticalCenter: parent.verticalCenter
                        sourceComponent: root.headerBadge
                        active: root.headerBadge !== null && !header.compact && root.askHeader.machine !== ""
                        visible: active
                    }

                    Loader {
                        id: pillSlot

                        objectName: "headerPillSlot"
                        anchors.verticalCenter: parent.verticalCenter
                        sourceComponent: root.headerPill
                        active: root.headerPill !== null && !header.compact && root.askHeader.isDemo
                        visible: active
                    }

                    // The compact ask's status, on a wide panel only.
                    LatchText {
                        id: compactStatus

                        objectName: "compactStatus"
                        visible: header.compact && !root.compactWidth
                        width: visible ? Math.min(implicitWidth, Math.max(0, titleColumn.width / 2)) : 0
                        anchors.verticalCenter: parent.verticalCenter
                        text: model.statusPlain
                        textStyle: TextStyle.Callout
                        weight: Font.DemiBold
                        color: Latch.text2
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                }

                Loader {
                    objectName: "headerWhereSlot"
                    width: parent.width
                    sourceComponent: root.headerWhere
                    active: root.headerWhere !== null && root.showsAsk && !header.compact && root.askHeader.showsWhereLine
                    visible: active
                }
            }

            Loader {
                id: chipsInHeader

                objectName: "metaChipsSlot"
                anchors.right: trailing.left
                anchors.rightMargin: active ? 8 : 0
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: root.metaChips
                active: root.metaChips !== null && root.showsAsk && !header.compact && !root.compactWidth && root.askHeader.hasMetaChips
                visible: active
                width: active ? implicitWidth : 0
            }

            // At the trailing end: the labelled hover actions while the
            // pointer is on the card; else the ask badge with how long the
            // ask has waited, except on a wide panel while one of the card's
            // header chips is open. The two cross-fade.
            Item {
                id: trailing

                objectName: "cardTrailing"
                readonly property bool hovered: model.isHovering && root.hoverActions !== null && root.showsAsk
                readonly property bool chipOpen: root.CardChip.open >= 0 && !root.compactWidth && !header.compact
                readonly property bool badgeShown: !hovered && !(root.showsAsk && chipOpen)

                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: hovered ? hoverSlot.width : (badgeShown ? stateRow.width : 0)
                height: Math.max(hoverSlot.height, stateRow.height)

                Loader {
                    id: hoverSlot

                    objectName: "hoverActionsSlot"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    sourceComponent: root.hoverActions
                    // Kept once loaded, so that the actions fade out.
                    active: root.hoverActions !== null && root.showsAsk
                    visible: active
                }

                Row {
                    id: stateRow

                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    visible: trailing.badgeShown || opacity > 0
                    opacity: trailing.badgeShown ? 1 : 0

                    Behavior on opacity  {
                        NumberAnimation {
                            duration: LatchMotion.hoverDuration
                            easing.type: LatchMotion.hoverEasing
                        }
                    }

                    // Redrawn on every minute of the wall clock.
                    MinuteClock {
                        running: root.showsAsk
                        onTicked: model.minutePassed()
                    }

                    LatchFigures {
                        objectName: "askElapsed"
                        visible: root.showsAsk && !root.compactWidth && model.elapsed !== ""
                        anchors.verticalCenter: parent.verticalCenter
                        text: model.elapsed
                        textStyle: TextStyle.Footnote
                        color: Latch.text3
                    }

                    MorphPartReport {
                        id: stateReport

                        objectName: "cardState"
                        anchors.verticalCenter: parent.verticalCenter
                        part: PanelPresence.State
                        owner: root.morphOwner
                        cardID: root.entry.id

                        StateChip {
                            visible: !root.showsAsk
                            rowState: root.entry.rowState === undefined ? 6 : root.entry.rowState
                            label: root.entry.stateLabel || ""
                            words: root.entry.stateWords || ""
                        }

                        TileBadge {
                            objectName: "askBadge"
                            visible: root.showsAsk
                            word: model.isQuestionLit ? "Question" : "Needs you"
                            symbol: model.isQuestionLit ? "questionmark.bubble.fill" : "hand.raised.fill"
                        }
                    }
                }
            }
        }

        // The ask: status line with the cluster over its corner, the chips
        // of a narrow panel, the attention content and the notes. Docked,
        // the cluster stands at the end of a row of its own, after the state
        // badge, and the status text takes the whole width under it.
        Item {
            id: statusRow

            objectName: "statusRow"
            readonly property real headHeight: root.docked ? Math.max(dockBadge.height, clusterSlot.height) : 0
            readonly property real textTop: root.docked ? headHeight + 12 : 12

            visible: root.showsAskArea
            width: parent.width
            height: visible ? statusText.implicitHeight + textTop : 0

            // The badge gives way first: it takes what the cluster leaves,
            // with at least 8 pt of space before the cluster.
            Loader {
                id: dockBadge

                objectName: "dockBadgeSlot"
                active: root.docked
                visible: active
                width: Math.max(0, parent.width - 16 - (clusterSlot.width > 0 ? clusterSlot.width + 8 : 0))
                y: (statusRow.headHeight - height) / 2

                sourceComponent: DockBadge {
                    line: root.dockLine // qmllint disable unqualified
                }
            }

            // A new ask's text replaces the old one, handed over after an
            // answer.
            HandOver {
                id: statusText

                objectName: "statusText"
                y: statusRow.textTop
                width: parent.width - (!root.docked && clusterSlot.width > 0 ? clusterSlot.width + 8 : 0)
                value: model.statusView

                content: CardStatusText {
                }
            }

            Loader {
                id: clusterSlot

                objectName: "askClusterSlot"
                anchors.right: parent.right
                y: root.docked ? (statusRow.headHeight - height) / 2 : 12
                sourceComponent: root.askCluster
                onLoaded: {
                    item.card = root.asks;
                    item.pipColour = Qt.binding(() => root.asks.shownDotColour);
                }
                active: root.askCluster !== null
                visible: active
                onWidthChanged: model.clusterWidth = width
            }
        }

        // The chips of a narrow panel, on a wrapping row of their own.
        Item {
            width: parent.width
            height: chipRow.active ? chipRow.height + 8 : 0

            Loader {
                id: chipRow

                objectName: "metaChipsRowSlot"
                y: 8
                width: parent.width
                sourceComponent: root.metaChips
                active: root.metaChips !== null && !root.docked && root.showsAsk && !header.compact && root.compactWidth && root.askHeader.hasMetaChips
                visible: active
            }
        }

        Item {
            id: attention

            objectName: "attentionContent"
            visible: root.showsAskArea
            width: parent.width
            height: visible && attentionColumn.implicitHeight > 0 ? attentionColumn.implicitHeight + 10 : 0

            Column {
                id: attentionColumn

                y: 10
                width: parent.width
                spacing: 6

                AnswerReceiptChip {
                    objectName: "attentionReceipt"
                    visible: model.attention === SessionCardModel.ReceiptChip
                    kind: model.receiptKind
                    text: model.receiptText
                    width: Math.min(implicitWidth, parent.width)
                }

                Loader {
                    objectName: "handedBackContentSlot"
                    width: parent.width
                    sourceComponent: root.handedBackContent
                    onLoaded: {
                        item.card = root.asks;
                        item.signalColour = Qt.binding(() => model.signalColor);
                    }
                    active: root.handedBackContent !== null && (model.attention === SessionCardModel.HandedBackQuiet || (model.attention === SessionCardModel.RequestPart && (model.request === SessionCardModel.HandedBack || model.request === SessionCardModel.AnswerInHost)))
                    visible: active
                }

                Loader {
                    objectName: "questionFormSlot"
                    width: parent.width
                    sourceComponent: root.questionForm
                    onLoaded: {
                        item.card = root.asks;
                        item.signalColour = Qt.binding(() => model.signalColor);
                    }
                    active: root.questionForm !== null && model.attention === SessionCardModel.RequestPart && model.request === SessionCardModel.Question
                    visible: active
                }

                Loader {
                    objectName: "planCardSlot"
                    width: parent.width
                    sourceComponent: root.planCard
                    active: root.planCard !== null && model.attention === SessionCardModel.RequestPart && model.request === SessionCardModel.Plan
                    visible: active
                    onLoaded: {
                        const plan = item as PlanCard;
                        if (!plan)
                            return;
                        plan.sessionID = Qt.binding(() => root.entry.id || "");
                        plan.requestID = Qt.binding(() => model.shownAskID !== "" ? model.shownAskID : undefined);
                        plan.isArmed = Qt.binding(() => model.isArmed);
                        plan.signalColour = Qt.binding(() => model.signalColor);
                    }
                }

                Loader {
                    objectName: "nextStepCardSlot"
                    width: parent.width
                    sourceComponent: root.nextStepCard
                    active: root.nextStepCard !== null && model.attention === SessionCardModel.RequestPart && model.request === SessionCardModel.NextStep
                    visible: active
                    onLoaded: {
                        const box = item as NextStepCard;
                        if (!box)
                            return;
                        box.sessionID = Qt.binding(() => root.entry.id || "");
                        box.sessionSignal = Qt.binding(() => model.signalColor);
                    }
                }

                Loader {
                    objectName: "hostPromptControlsSlot"
                    width: parent.width
                    sourceComponent: root.hostPromptControls
                    onLoaded: {
                        item.card = root.asks;
                        item.signalColour = Qt.binding(() => model.signalColor);
                    }
                    active: root.hostPromptControls !== null && model.attention === SessionCardModel.RequestPart && model.request === SessionCardModel.HostPrompt
                    visible: active
                }

                PermissionControls {
                    id: permission

                    objectName: "permissionControls"
                    visible: model.attention === SessionCardModel.RequestPart && model.request === SessionCardModel.Permission
                    width: parent.width
                    detail: model.toolDetail
                    showsDetail: model.hasToolDetail
                    answered: model.showsAnsweredRequest
                    controls: model.controls
                    receiptKind: model.receiptKind
                    receiptText: model.receiptText
                    coveredAsks: model.coveredAsks
                    note: model.denyNote
                    armed: model.isArmed
                    signalColour: model.signalColor
                    canApprove: model.canApprove
                    canDeny: model.canDeny
                    offersNote: model.offersDenyNote
                    supportsAlwaysAllow: model.supportsAlwaysAllow
                    sessionSubtitle: model.sessionGrantSubtitle
                    showsKeyHint: model.showsKeyHint
                    compact: root.compactWidth
                    presentationName: root.presentation === SessionCardModel.Dock ? "dock" : "list"
                    bulkButtons: root.bulkButtons
                    askCard: root.asks
                    onAllowOnce: model.allow()
                    onAllowForSession: model.allowForSession()
                    onAllowAlways: model.allowAlways()
                    onDeny: model.deny()
                    onStartNote: model.startDenyNote()
                    onNoteEdited: text => model.denyNote = text
                    onNoteSent: text => model.sendDenyNote(text)
                    onNoteCancelled: model.cancelDenyNote()
                    onNoteEnded: model.endDenyNoteEditing()
                    onCoverConfirmed: model.confirmCover()
                    onCoverCancelled: model.cancelCover()
                }

                SecondaryButton {
                    objectName: "jumpToAnswer"
                    visible: model.attention === SessionCardModel.RequestPart && model.request === SessionCardModel.JumpToAnswer
                    label: "Jump to answer"
                    icon: "arrow.up.forward"
                    onClicked: model.jumpMarkingRead()
                }

                SecondaryButton {
                    objectName: "openInHost"
                    visible: model.attention === SessionCardModel.RequestPart && model.request === SessionCardModel.OpenInHost
                    label: "Open in " + model.failureHost
                    icon: "arrow.up.forward"
                    onClicked: model.jump()
                }
            }
        }

        Item {
            id: notesRow

            objectName: "notesRow"
            // Docked, the notes stand 8 pt under the attention content, or
            // 10 pt under the status text when there is none, and take no
            // room while there are none.
            readonly property real notesTop: root.docked && attention.height === 0 ? 10 : root.showsAskArea ? 8 : 2

            visible: jumpNoteText.visible || notesSlot.active
            width: parent.width
            height: visible && !(root.docked && notesColumn.implicitHeight === 0) ? notesColumn.implicitHeight + notesTop : 0

            Column {
                id: notesColumn

                y: notesRow.notesTop
                width: parent.width
                spacing: 6

                LatchText {
                    id: jumpNoteText

                    objectName: "jumpNote"
                    // A card without notes of its own (no ask, no content view
                    // for its kind) still says why its jump did not land.
                    visible: !notesSlot.active && header.standsIn && root.jumpNote !== ""
                    width: parent.width
                    text: root.jumpNote
                    textStyle: TextStyle.Footnote
                    color: Latch.text2
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }

                Loader {
                    id: notesSlot

                    objectName: "notesSlot"
                    width: parent.width
                    sourceComponent: root.notes
                    active: root.notes !== null && root.showsAskArea
                    visible: active
                }
            }
        }
    }
}
