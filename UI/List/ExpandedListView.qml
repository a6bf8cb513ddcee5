import QtQuick
import Brimlatch.Latch
import Brimlatch.Card
import Brimlatch.List

// The session list of the open panel: the store's sessions in the list's
// order (held while the panel is open) as a deck of tiles with an "Earlier"
// section, a viewport that ends below a whole card and pills for the cards
// out of sight; the quiet states when there is nothing to list; the hidden
// sessions' deck and lines when revealed; and the footer with the undo note,
// the hidden-sessions line and the band whose controls the sheet hands in.
// A spotlight shows only its cards, with the sheet's show-all row in place
// of the footer.
Column {
    id: root

    required property SessionCardSource source
    property bool expanded: false
    // The spotlight's session ids; empty for the whole list.
    property var spotlight: []
    property var pinned: []
    property var configuredMachines: []
    // Closed, the list builds no card.
    property bool buildsCards: true
    // The top limit of the list's height, set by the sheet.
    property real listCeiling: 400
    // The spotlight's show-all row, given by the sheet.
    property Component spotlightFooter: null
    // The footer band's controls: the companion picker, and the account
    // picker, which shows only with a usage store (none yet).
    property Component companionPicker: null
    property Component accountPicker: null
    property bool showsUsage: false
    // While the companion grid is open: its number of choices, else -1.
    property int companionChoices: -1
    readonly property ExpandedListBridge list: bridge
    readonly property PanelPresence presence: Latch.presence
    readonly property bool gridOpen: companionChoices >= 0
    readonly property real reserve: gridOpen ? bridge.companionReserve(companionChoices, width) : 0
    readonly property real fade: gridOpen ? 0 : 1
    readonly property bool regular: Latch.panelWidthClass === PanelWidthClass.Regular
    readonly property int columns: bridge.deckColumns(regular, Latch.textScale)
    // The quiet state's words and the two pills, read as plain values.
    readonly property var quiet: bridge.nothingUnread
    readonly property var above: bridge.above
    readonly property var below: bridge.below
    // The parts the first-launch show's stage hides now.
    readonly property var showHidden: bridge.hiddenShowParts

    // A card was made: the sheet hands it its source and actions.
    signal cardAdded(Item card)
    // The spotlight's footer was made: the sheet binds it.
    signal spotlightFooterLoaded(Item item)
    // The footer's companion picker was made: the sheet joins it to its pickers.
    signal companionPickerLoaded(Item item)
    signal chooseFilter(string filter)
    signal chooseMachine(string stored)

    objectName: "expandedList"
    spacing: 0
    // The first-launch show stages the whole list as its "sheet".
    opacity: showHidden.indexOf("sheet") >= 0 ? 0 : 1
    onWidthChanged: reportShow()
    onHeightChanged: reportShow()

    // Tells a running first-launch show where the list is on screen.
    function reportShow() {
        if (!bridge.showRunning)
            return;
        const at = root.mapToGlobal(0, 0);
        bridge.reportShowPart("sheet", "", Qt.rect(at.x, at.y, root.width, root.height));
    }

    Connections {
        function onShowRunningChanged() {
            root.reportShow();
        }

        target: bridge
    }

    PanelVisibility {
        id: visibility
    }

    ExpandedListBridge {
        id: bridge

        source: root.source
        presence: root.presence
        expanded: root.expanded
        shownOnScreen: visibility.isVisible
        spotlight: root.spotlight
        pinned: root.pinned
        configuredMachines: root.configuredMachines
        ceiling: root.listCeiling
        contentHeight: rows.height
        footerHeight: footer.height
        scrollOffset: scroller.contentY
    }

    // No sessions at all, shown or hidden.
    QuietBlock {
        objectName: "noSessions"
        width: root.width
        reserve: root.reserve
        fade: root.fade
        visible: bridge.layout === ExpandedListBridge.NoSessions
        height: visible ? implicitHeight : 0

        LatchText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "No sessions running"
            textStyle: TextStyle.Body
            weight: Font.Medium
            color: LatchPalette.text2
        }

        LatchText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Start an agent in a terminal and it shows up here."
            textStyle: TextStyle.Callout
            color: LatchPalette.text3
        }
    }

    // A filter leaves nothing while sessions run.
    QuietBlock {
        objectName: "nothingUnread"
        width: root.width
        reserve: root.reserve
        fade: root.fade
        visible: bridge.layout === ExpandedListBridge.NothingUnread
        height: visible ? implicitHeight : 0

        LatchSymbol {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 20
            height: 20
            name: root.quiet.icon || "checkmark.circle"
            size: 20
            colour: LatchPalette.text3
        }

        LatchText {
            objectName: "nothingUnreadTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, root.width - 48)
            text: root.quiet.title || ""
            textStyle: TextStyle.Callout
            color: LatchPalette.text3
            elide: Text.ElideMiddle
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 4

            LatchText {
                objectName: "nothingUnreadDetail"
                anchors.verticalCenter: parent.verticalCenter
                text: root.quiet.detail || ""
                textStyle: TextStyle.Footnote
                color: LatchPalette.text3
            }

            ShowAllLink {
                objectName: "showAllLink"
                anchors.verticalCenter: parent.verticalCenter
                title: root.quiet.linkTitle || ""
                onActivated: {
                    if (root.quiet.linkShowsAllSessions)
                        root.chooseFilter("all");
                    else
                        root.chooseMachine("");
                }
            }
        }
    }

    // The list: the scrolled rows, then the lane of out-of-sight pills.
    Item {
        objectName: "listBody"
        visible: bridge.layout === ExpandedListBridge.List
        width: root.width
        height: visible ? scroller.height + (bridge.laneShows ? 38 : 0) : 0

        Flickable {
            id: scroller

            objectName: "listScroll"
            width: parent.width
            height: Math.max(bridge.viewportHeight, root.reserve)
            contentWidth: width
            contentHeight: rows.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Behavior on contentY  {
                id: scrolling

                enabled: false

                NumberAnimation {
                    duration: 250
                    easing.type: Easing.OutCubic
                }
            }

            Column {
                id: rows

                objectName: "listRows"
                x: 12
                width: parent.width - 24
                topPadding: 6
                bottomPadding: bridge.spotlit ? 4 : 12

                QuietBlock {
                    objectName: "allHidden"
                    x: -12
                    width: root.width
                    fade: root.fade
                    visible: bridge.allHidden
                    height: visible ? implicitHeight : 0

                    LatchText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: bridge.allHiddenTitle
                        textStyle: TextStyle.Body
                        weight: Font.Medium
                        color: LatchPalette.text2
                    }

                    LatchText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Hidden sessions keep running. The line below shows them."
                        textStyle: TextStyle.Callout
                        color: LatchPalette.text3
                    }
                }

                DeckView {
                    objectName: "deck"
                    width: rows.width
                    viewTop: scroller.contentY
                    viewBottom: scroller.contentY + scroller.height
                    list: bridge
                    liveTiles: root.buildsCards ? bridge.live : null
                    earlierTiles: root.buildsCards ? bridge.earlier : null
                    rowName: bridge.spotlit ? "spotlightCard" : "sessionRow"
                    rowSpace: rows
                    columns: root.columns
                    onCardAdded: card => root.cardAdded(card)
                }

                // The revealed hidden sessions, dimmed, and their rules.
                Item {
                    width: rows.width
                    height: bridge.revealsHidden && !bridge.spotlit && bridge.rowIDs.length > 0 ? 14 : 0
                }

                DeckView {
                    objectName: "hiddenDeck"
                    width: rows.width
                    viewTop: scroller.contentY
                    viewBottom: scroller.contentY + scroller.height
                    opacity: 0.5
                    list: bridge
                    liveTiles: root.buildsCards ? bridge.hiddenLive : null
                    earlierTiles: root.buildsCards ? bridge.hiddenEarlier : null
                    rowSpace: rows
                    columns: root.columns
                    rowName: "hiddenRow"
                    onCardAdded: card => root.cardAdded(card)
                }

                Item {
                    width: rows.width
                    height: bridge.revealsHidden && !bridge.spotlit ? 8 : 0
                }

                Repeater {
                    model: bridge.ruleLines
                    onItemAdded: (index, item) => {
                        const line = item as HiddenRuleLine;
                        line.width = Qt.binding(() => root.width);
                        line.unhide.connect(() => bridge.unhide(line.ruleID));
                    }

                    delegate: HiddenRuleLine {
                        required property var modelData

                        x: -12
                        ruleID: modelData.id
                        title: modelData.title
                        count: modelData.count
                        button: modelData.button

                        // Revealed with the hidden sessions, on the design
                        // system's content motion.
                        NumberAnimation on opacity  {
                            from: 0
                            to: 1
                            duration: LatchMotion.contentDuration
                            easing.type: LatchMotion.contentEasing
                        }
                    }
                }
            }
        }

        // The pills of the cards above and below the viewport.
        Row {
            objectName: "outOfSightLane"
            anchors.horizontalCenter: parent.horizontalCenter
            y: scroller.height + 4
            visible: bridge.laneShows
            spacing: 8

            OutOfSightPill {
                objectName: "abovePill"
                visible: root.above.count !== undefined
                pill: root.above
                onActivated: root.scrollTo(root.above.target, false)
            }

            OutOfSightPill {
                objectName: "belowPill"
                visible: root.below.count !== undefined
                pill: root.below
                onActivated: root.scrollTo(root.below.target, true)
            }
        }
    }

    // The spotlight's show-all row, or the footer.
    Item {
        id: footer

        width: root.width
        height: bridge.spotlit ? (showAll.item ? showAll.implicitHeight + 10 : 0) : listFooter.implicitHeight

        Loader {
            id: showAll

            objectName: "spotlightFooter"
            width: parent.width
            active: bridge.spotlit
            sourceComponent: root.spotlightFooter
            onLoaded: root.spotlightFooterLoaded(showAll.item as Item)
        }

        ListFooterView {
            id: listFooter

            objectName: "listFooter"
            width: parent.width
            visible: !bridge.spotlit
            list: bridge
            regular: root.regular
            companionPicker: root.companionPicker
            accountPicker: root.showsUsage ? root.accountPicker : null
            onCompanionPickerLoaded: item => root.companionPickerLoaded(item)
        }
    }

    // Brings a card out of sight to the top (from above) or the bottom
    // (from below) of the viewport.
    function scrollTo(id: string, toBottom: bool) {
        const frame = bridge.rowFrame(id);
        if (frame.height <= 0)
            return;
        const most = Math.max(0, scroller.contentHeight - scroller.height);
        const target = toBottom ? frame.y + frame.height + 14 - scroller.height : frame.y - 6;
        scrolling.enabled = true;
        scroller.contentY = Math.min(Math.max(0, target), most);
        scrolling.enabled = false;
    }
}
