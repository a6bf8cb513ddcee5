import QtQuick
import Brimlatch.Latch
import Brimlatch.Card
import Brimlatch.List

// The deck of one list of sessions: its live tiles in one or two columns
// (an ask spans the deck), then the "Earlier" section of finished and quiet
// sessions on a dim tile. Every card is its session's for as long as the
// session stays in its section, wherever the order moves it.
Column {
    id: root

    required property ExpandedListBridge list
    // The list's live and earlier tiles (DeckTilesModel).
    required property var liveTiles
    required property var earlierTiles
    // The item whose coordinates the cards report their frames in.
    required property Item rowSpace
    property int columns: 1
    property string rowName: "sessionRow"

    // A card was made: the sheet hands it its source and actions.
    signal cardAdded(Item card)

    spacing: 0

    // Hands a new card the list, its tiles and the rows' space, and tells
    // the sheet. A leaving card goes by another name: it is on its way out.
    function adopt(item: Item, tiles: var) {
        const card = item as DeckCard;
        card.list = root.list;
        card.tiles = tiles;
        card.rowSpace = Qt.binding(() => root.rowSpace);
        card.objectName = Qt.binding(() => card.leaving ? "leavingRow" : root.rowName);
        root.cardAdded(card);
    }

    DeckLayout {
        id: live

        objectName: "liveDeck"
        width: root.width
        visible: liveRepeater.count > 0
        height: visible ? implicitHeight : 0
        spacing: 8
        columns: root.columns
        onYChanged: root.reportAll()

        // Moved rows are restacked in place; the deck lays them out anew.
        Connections {
            function onRowsMoved() {
                live.relayout();
            }

            target: root.liveTiles
            ignoreUnknownSignals: true
        }

        Repeater {
            id: liveRepeater

            model: root.liveTiles
            onItemAdded: (index, item) => root.adopt(item, root.liveTiles)

            delegate: DeckCard {
                DeckLayout.span: tileKind === 0 ? DeckLayout.Full : DeckLayout.Half
            }
        }
    }

    // The earlier section, 8 points below the live tiles when there are any.
    Item {
        objectName: "earlierSection"
        width: root.width
        visible: earlierRepeater.count > 0
        height: visible ? earlier.height + (liveRepeater.count > 0 ? 8 : 0) : 0

        TileSurface {
            y: liveRepeater.count > 0 ? 8 : 0
            width: parent.width
            height: earlier.height
            fill: LatchPalette.tileDim
        }

        Column {
            id: earlier

            y: liveRepeater.count > 0 ? 8 : 0
            width: parent.width
            onYChanged: root.reportAll()

            Row {
                objectName: "earlierHeading"
                x: 12
                topPadding: 8
                bottomPadding: 2
                spacing: 6
                Accessible.role: Accessible.Heading
                Accessible.name: "Earlier, " + earlierRepeater.count

                LatchSymbol {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 10.5
                    height: 10.5
                    name: "checkmark"
                    size: 10.5
                    colour: LatchPalette.text3
                }

                LatchText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Earlier"
                    textStyle: TextStyle.Footnote
                    color: LatchPalette.text3
                }
            }

            Column {
                x: 4
                width: parent.width - 8
                bottomPadding: 4

                Repeater {
                    id: earlierRepeater

                    model: root.earlierTiles
                    onItemAdded: (index, item) => root.adopt(item, root.earlierTiles)

                    delegate: DeckCard {
                        width: parent ? parent.width : 0
                    }
                }
            }
        }
    }

    function reportAll() {
        for (let index = 0; index < liveRepeater.count; ++index) {
            const card = liveRepeater.itemAt(index);
            if (card)
                card.reportFrame();
        }
        for (let index = 0; index < earlierRepeater.count; ++index) {
            const card = earlierRepeater.itemAt(index);
            if (card)
                card.reportFrame();
        }
    }

    onYChanged: reportAll()
}
