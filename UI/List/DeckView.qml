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
    // What of the rows' space the list shows now: tiles within half a
    // screen of it make their cards.
    property real viewTop: 0
    property real viewBottom: 0
    // The height a tile of each kind (ask, work, failed, done, earlier)
    // takes until its card is made: the first made card of the kind tells.
    property var expectedHeights: [150, 96, 96, 96, 30]
    // How many tiles of a section have their card made with them: enough to
    // fill the tallest view.
    readonly property int eagerTiles: 8
    property var measuredKinds: [false, false, false, false, false]
    // Made cards laid out since the last measuring.
    property var laidCards: []

    // A card was made: the sheet hands it its source and actions.
    signal cardAdded(Item card)

    spacing: 0

    // Hands a new tile the list, its tiles, the rows' space and what the
    // list shows; its card goes to the sheet once it is made. A leaving card
    // goes by another name: it is on its way out.
    function adopt(item: Item, tiles: var) {
        const card = item as DeckCard;
        card.list = root.list;
        card.tiles = tiles;
        card.rowName = Qt.binding(() => root.rowName);
        card.viewTop = Qt.binding(() => root.viewTop);
        card.viewBottom = Qt.binding(() => root.viewBottom);
        card.expectedHeight = Qt.binding(() => root.expectedHeights[card.tileKind] ?? 96);
        card.cardMade.connect(row => root.cardAdded(row));
        card.cardLaid.connect(row => {
                root.laidCards = root.laidCards.concat([{
                            "kind": card.tileKind,
                            "row": row
                        }]);
                Qt.callLater(root.measureLaid);
            });
        card.rowSpace = Qt.binding(() => root.rowSpace);
        // The first cards fill the view the list opens on: they are made
        // with their tiles, before the opening moves, not frames into it.
        if (card.index < root.eagerTiles)
            card.made = true;
    }

    // The first card of a kind laid out at its width sets the height the
    // rest of its kind expect; later ones do not move every unmade tile
    // again. Read a turn later, once the card's height has followed its
    // width; a card let go of in between reads as none.
    function measureLaid() {
        const laid = root.laidCards;
        root.laidCards = [];
        const measured = root.measuredKinds.slice();
        const heights = root.expectedHeights.slice();
        let changed = false;
        for (const one of laid) {
            if (!one.row || one.kind < 0 || one.kind >= measured.length || measured[one.kind] || one.row.implicitHeight <= 0)
                continue;
            measured[one.kind] = true;
            heights[one.kind] = one.row.implicitHeight;
            changed = true;
        }
        if (!changed)
            return;
        root.measuredKinds = measured;
        root.expectedHeights = heights;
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
