import QtQuick
import Brimlatch.Latch
import Brimlatch.Card
import Brimlatch.Companions
import Brimlatch.List
import Brimlatch.Morph
import Brimlatch.Notch
import Brimlatch.Conversation

// The body of a peeking or open panel. Peeking, it shows the usage notice or
// else a peek of the session that wants attention; open, the session list
// (or a spotlight of a few sessions) with the open conversation's page laid
// over it. Opening a conversation grows its card into the page and closing
// shrinks it back, on one progress that the page, the travelling parts, the
// list's fade and the sheet's height all follow. The session rows, peek and
// notice are simple stand-ins until their own views arrive; the cards are
// the sessions' own cards and the page is the conversation's own page.
Item {
    id: root

    required property NotchContainerModel panel
    property real bodyInset: 12
    // Whether the sheet can be seen (open, or still closing), as its host
    // tells: a closed sheet builds no row, though its height stays known.
    property bool shown: true
    property bool reduceMotion: LatchSettings.reduceMotion
    readonly property PanelPresence presence: Latch.presence
    readonly property real bodyWidth: width - 2 * bodyInset
    readonly property int content: panel.sheetContent
    // The page stays mounted from its opening to the end of its closing,
    // where the panel's rules let it (any change of the panel asks again).
    readonly property string pageID: transition.pageID
    readonly property bool pageMounted: mountable(panel.sessionIDs, panel.showsSpotlight, panel.sheetContent)
    readonly property real progress: transition.progress
    readonly property var pageEntry: pageMounted ? panel.sessionEntry(pageID) : ({})
    // Writing a frame wakes no view: the morph looks them up as it goes.
    readonly property var cardFrame: framesKnown(transition.pageHeight, transition.travelling) && !reduceMotion ? presence.cardFrame(pageID) : undefined
    readonly property var cardParts: framesKnown(transition.pageHeight, transition.travelling) ? presence.cardPartFrames(pageID) : ({})
    readonly property var pageParts: framesKnown(transition.pageHeight, transition.travelling) ? presence.pagePartFrames() : ({})
    readonly property bool showsTravellers: transition.travelling && Object.keys(cardParts).length > 0 && Object.keys(pageParts).length > 0
    property bool wasExpanded: false
    // A card of one header line: 30 pt with 14 pt of tile above and below.
    readonly property real oneLineCard: 58

    // Asks the panel's rule again whenever what it reads changes: the
    // sessions, the spotlight and what the sheet shows.
    function mountable(sessionIDs: var, showsSpotlight: bool, sheetContent: int): bool {
        return sheetContent === NotchContainerModel.Main && panel.mountsPage(pageID);
    }

    // Whether the mounted page's recorded frames can be read; handed the
    // page's measured height and whether its parts travel, so that a
    // binding reads the frames again whenever either changes.
    function framesKnown(pageHeight: real, travelling: bool): bool {
        return pageMounted && presence !== null;
    }

    // The transition's inputs in one order: the presentation and the
    // sessions first, so that a change of the open conversation finds the
    // panel as it now is.
    function syncTransition() {
        const presentation = panel.viewModel ? panel.viewModel.presentation : NotchViewModelBridge.Collapsed;
        transition.collapsed = presentation === NotchViewModelBridge.Collapsed;
        transition.expanded = presentation === NotchViewModelBridge.Expanded;
        transition.sessionIDs = panel.sessionIDs;
        transition.openConversationID = panel.openConversationID;
        if (transition.expanded && !wasExpanded)
            transition.adoptOpenConversation();
        wasExpanded = transition.expanded;
        // A page opened again while it closes keeps its size: it measures
        // itself anew for the transition all the same.
        if (pageMounted)
            reportPageHeight();
    }

    // The open conversation as the sheet first finds it, or finds it on a
    // panel model it is handed, is no transition: it shows at once when the
    // panel is expanded.
    function takeOver() {
        transition.startWith(panel.openConversationID);
        syncTransition();
        transition.adoptOpenConversation();
    }

    function opensItsConversation(card: SessionRowView) {
        card.source = Qt.binding(() => panel.cardSource);
        card.opened.connect(sessionID => panel.openConversation(sessionID));
        card.jumpNote = Qt.binding(() => panel.jumpFailures[card.entry.id] ?? "");
    }

    // The page's session entry's text `key`, "" without one.
    function entryText(key: string): string {
        return root.pageEntry[key] || "";
    }

    // The page's session entry's number `key`, `none` without one.
    function entryNumber(key: string, none: int): int {
        return root.pageEntry[key] === undefined ? none : root.pageEntry[key];
    }

    function reportPageHeight() {
        pageReport.measured = morph.height;
        pageReport.restart();
    }

    implicitHeight: content === NotchContainerModel.Nothing ? 0 : sheetHeight.height
    // The width its window gives: an edge panel is narrow, a notch panel
    // wide, and the views below lay themselves out by it.
    Latch.panelContentWidth: width
    Component.onCompleted: takeOver()

    PageTransitionDriver {
        id: transition

        objectName: "pageTransition"
        presence: root.presence
        extent: Math.max(root.bodyWidth, list.implicitHeight, transition.pageHeight)
        reduceMotion: root.reduceMotion
    }

    Connections {
        function onViewModelChanged() {
            root.takeOver();
        }

        function onSessionIDsChanged() {
            root.syncTransition();
        }

        function onOpenConversationIDChanged() {
            root.syncTransition();
        }

        target: root.panel
    }

    Connections {
        function onPresentationChanged() {
            root.syncTransition();
        }

        target: root.panel.viewModel
    }

    MorphSheetHeight {
        id: sheetHeight

        progress: root.progress
        list: list.implicitHeight
        page: transition.pageHeight
        hasPage: root.pageMounted
        natural: Math.max(list.implicitHeight, root.pageMounted ? transition.pageHeight : 0)
    }

    // The page measures itself on a later turn, after the transition has
    // reset its measurement for the page it mounts.
    Timer {
        id: pageReport

        property real measured: 0

        interval: 0
        onTriggered: transition.reportPageHeight(measured)
    }

    // The sheet's coordinate space, in which cards and page parts record
    // their frames; clipped while a page is mounted.
    Item {
        id: stack

        objectName: "NotchSheet"
        x: root.bodyInset
        width: root.bodyWidth
        height: sheetHeight.height
        clip: root.pageMounted
        Latch.panelContentWidth: root.bodyWidth

        Column {
            id: list

            objectName: "sheetBody"
            width: parent.width
            spacing: 6
            opacity: root.pageMounted ? MorphCurves.listOpacity(root.progress) : 1
            enabled: !root.pageMounted
            Accessible.ignored: root.pageMounted
            Latch.travellingCard: root.pageMounted && transition.travelling ? root.pageID : ""

            LatchText {
                objectName: "usageNotice"
                visible: root.content === NotchContainerModel.UsageNotice
                width: parent.width
                text: "Usage notice"
                textStyle: TextStyle.Body
                color: LatchPalette.text1
            }

            // The peek frames itself with its own padding across the sheet.
            PeekView {
                objectName: "attentionPeek"
                visible: root.content === NotchContainerModel.AttentionPeek
                x: -root.bodyInset
                Latch.panelContentWidth: root.width
                content: root.panel.peek
            }

            // The session list in the list's own order (held while the
            // panel is open), or the spotlight's cards. Closed, it builds no
            // card and counts every session at a one-line tile's height.
            Item {
                objectName: "sessionList"
                visible: root.content === NotchContainerModel.Main
                width: parent.width
                height: root.shown ? expandedList.implicitHeight : root.panel.rowCount > 0 ? root.panel.rowCount * (root.oneLineCard + 6) - 6 : 0

                ExpandedListView {
                    id: expandedList

                    x: -root.bodyInset
                    width: root.width
                    source: root.panel.cardSource
                    expanded: root.panel.viewModel !== null && root.panel.viewModel.presentation === NotchViewModelBridge.Expanded && root.content === NotchContainerModel.Main
                    buildsCards: root.shown && root.content === NotchContainerModel.Main
                    spotlight: root.panel.spotlightIDs
                    pinned: root.panel.pinnedIDs
                    configuredMachines: root.panel.configuredMachines
                    listCeiling: root.panel.listCeiling
                    companionChoices: pickerHost.showsGrid ? pickerHost.pickers.choices.length : -1
                    onCardAdded: card => root.opensItsConversation(card as SessionRowView)
                    onChooseFilter: filter => root.panel.chooseFilter(filter)
                    onChooseMachine: stored => root.panel.chooseMachine(stored)

                    onSpotlightFooterLoaded: item => {
                        const row = item as ShowAllRow;
                        row.label = Qt.binding(() => root.panel.showAllLabel);
                        row.tally = Qt.binding(() => root.panel.tally);
                        row.activated.connect(() => root.panel.showAll());
                    }

                    spotlightFooter: Component {
                        ShowAllRow {
                            objectName: "showAllRow"
                        }
                    }

                    onCompanionPickerLoaded: item => {
                        (item as CompanionPicker).pickers = pickerHost.pickers;
                    }

                    // Opens the companion grid in the popup layer below.
                    companionPicker: Component {
                        CompanionPicker {
                        }
                    }
                }

                // The footer's pickers open their popups over the list.
                NotchPickerHost {
                    id: pickerHost

                    objectName: "listPickerHost"
                    x: -root.bodyInset
                    width: root.width
                    height: parent.height
                    columns: expandedList.list.gridColumns(root.width)
                    active: expandedList.expanded && root.shown
                    onCompanionTileAdded: tile => {
                        (tile as CompanionGridTile).pickers = pickerHost.pickers;
                    }

                    companionTile: Component {
                        CompanionGridTile {
                        }
                    }
                }
            }
        }

        // The conversation page over the list, from its opening to the end
        // of its closing.
        CardMorph {
            id: morph

            objectName: "cardMorph"
            visible: root.pageMounted
            width: stack.width
            height: page.implicitHeight
            progress: root.progress
            card: root.cardFrame
            fill: LatchPalette.tile
            Latch.headerTravelling: transition.travelling
            Latch.pageRevealed: transition.revealed
            onHeightChanged: root.reportPageHeight()
            onVisibleChanged: {
                if (visible)
                    root.reportPageHeight();
            }

            ConversationPage {
                id: page

                objectName: "conversationPage"
                width: parent.width
                height: implicitHeight
                sessionID: root.pageMounted ? root.pageID : ""
                active: root.pageMounted && root.pageID !== ""
                isPanelVisible: root.shown && transition.expanded
                maxHeight: root.panel.listCeiling
                revealDuration: transition.revealDuration
                cardSource: root.panel.cardSource
                onCloseRequested: root.panel.closeConversation()
            }
        }

        MorphTravellers {
            objectName: "morphTravellers"
            width: stack.width
            height: stack.height
            visible: root.showsTravellers
            progress: root.progress
            title: root.entryText("title")
            from: root.cardParts
            to: root.pageParts

            mark: AgentMark {
                brand: root.entryText("brand")
                size: parent ? parent.width : 18
            }

            stateChip: StateChip {
                rowState: root.entryNumber("rowState", 6)
                label: root.entryText("stateLabel")
                words: root.entryText("stateWords")
            }

            headerState: HeaderStateChip {
                label: page.pageModel.chipLabel
                detail: page.pageModel.chipDetail
                colour: page.pageModel.chipColour
                symbol: page.pageModel.chipSymbol
            }
        }
    }
}
