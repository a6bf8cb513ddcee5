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

    // A card was made: the sheet hands it its source and actions.
    signal cardAdded(Item card)
    signal chooseFilter(string filter)
    signal chooseMachine(string stored)

    objectName: "expandedList"
    spacing: 0

    PanelVisibility {
        id: visibility
    }

    ExpandedListBridge {
        id: bridge

        source: root.source
        presence: root.presence
        expanded: root.expanded
        onScreen: visibility.isVisible
        spotlight: root.spotlight
        pinned: root.pinned
        configuredMachines: root.configuredMachines
        ceiling: root.listCeiling
        contentHeight: rows.height
        footerHeight: footer.height
        scrollOffset: scroller.contentY
    }

    component QuietBlock: Item {
        id: quiet

        default property alias lines: stack.data

        width: root.width
        implicitHeight: Math.max(stack.implicitHeight + 56, root.reserve)

        Rectangle {
            x: 12
            y: 6
            width: parent.width - 24
            height: parent.height - 12
            radius: 12
            color: LatchPalette.tileDim
        }

        Column {
            id: stack

            anchors.centerIn: parent
            spacing: 8
            opacity: root.fade
        }
    }

    // No sessions at all, shown or hidden.
    QuietBlock {
        objectName: "noSessions"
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
        visible: bridge.layout === ExpandedListBridge.NothingUnread
        height: visible ? implicitHeight : 0

        LatchSymbol {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 20
            height: 20
            name: bridge.nothingUnread.icon || "checkmark.circle"
            size: 20
            colour: LatchPalette.text3
        }

        LatchText {
            objectName: "nothingUnreadTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, root.width - 48)
            text: bridge.nothingUnread.title || ""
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
                text: bridge.nothingUnread.detail || ""
                textStyle: TextStyle.Footnote
                color: LatchPalette.text3
            }

            ShowAllLink {
                objectName: "showAllLink"
                anchors.verticalCenter: parent.verticalCenter
                title: bridge.nothingUnread.linkTitle || ""
                onActivated: {
                    if (bridge.nothingUnread.linkShowsAllSessions)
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

                    delegate: HiddenRuleLine {
                        required property var modelData

                        x: -12
                        width: root.width
                        title: modelData.title
                        count: modelData.count
                        button: modelData.button
                        onUnhide: bridge.unhide(modelData.id)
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
                visible: bridge.above.count !== undefined
                pill: bridge.above
                onActivated: root.scrollTo(bridge.above.target, false)
            }

            OutOfSightPill {
                objectName: "belowPill"
                visible: bridge.below.count !== undefined
                pill: bridge.below
                onActivated: root.scrollTo(bridge.below.target, true)
            }
        }
    }

    // The spotlight's show-all row, or the footer.
    Item {
        id: footer

        width: root.width
        height: bridge.spotlit ? (showAll.item ? showAll.item.implicitHeight + 10 : 0) : listFooter.implicitHeight

        Loader {
            id: showAll

            objectName: "spotlightFooter"
            width: parent.width
            active: bridge.spotlit
            sourceComponent: root.spotlightFooter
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
