import QtQuick
import Brimlatch.Card
import Brimlatch.List

// One card of the deck, made from a row of the list's tiles: it reports its
// frame in the rows' space as it moves and asks the list to unfold its ask.
SessionRowView {
    id: card

    required property string sessionID
    required property string title
    required property string brand
    required property int rowState
    required property string stateLabel
    required property string stateWords
    required property int tileKind
    required property bool folded
    required property bool ambiguous
    // Given by the deck as the card is made.
    property ExpandedListBridge list: null
    property Item rowSpace: null

    function reportFrame() {
        if (card.list && card.rowSpace && card.width > 0)
            card.list.reportRowFrame(card.sessionID, card.mapToItem(card.rowSpace, 0, 0, card.width, card.height));
    }

    entry: ({
            "id": sessionID,
            "title": title,
            "brand": brand,
            "rowState": rowState,
            "stateLabel": stateLabel,
            "stateWords": stateWords
        })
    deckKind: tileKind
    compactAsk: folded
    canExpandAsk: true
    isProjectNameAmbiguous: ambiguous
    onExpandAsk: {
        if (card.list)
            card.list.expandAsk(card.sessionID);
    }
    onXChanged: reportFrame()
    onYChanged: reportFrame()
    onWidthChanged: reportFrame()
    onHeightChanged: reportFrame()
    onRowSpaceChanged: reportFrame()
}
