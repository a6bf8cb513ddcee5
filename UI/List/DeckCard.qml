import QtQuick
import Brimlatch.Latch
import Brimlatch.Card
import Brimlatch.List

// One card of the deck, made from a row of the list's tiles: it reports its
// frame in the rows' space as it moves and asks the list to unfold its ask.
// It fades in when it enters a deck on screen, fades and shrinks when its
// session leaves the section (the row goes once it has faded), and slides
// from its old place when the deck moves it.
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
    required property bool leaving
    required property bool enters
    required property int index
    // Given by the deck as the card is made.
    property ExpandedListBridge list: null
    property Item rowSpace: null
    // The tiles model the card's row is in (told when the card has left).
    property var tiles: null
    readonly property bool reduceMotion: Latch.reduceMotion
    // Where the deck last laid the card out, and the deck's width then; none
    // before the first time. A deck that changes its width jumps.
    property real laidX: NaN
    property real laidY: NaN
    property real laidDeckWidth: -1
    // The card's row moved in its section, or rows came or went before it:
    // its moves until it comes to rest are the deck's new order and slide.
    // Other moves (a card above growing, a new width) jump.
    property bool restacked: false

    // The frame without the card's own motion: where the deck put it.
    function reportFrame() {
        if (!card.list || !card.parent || card.width <= 0 || card.leaving)
            return;
        if (card.rowSpace)
            card.list.reportRowFrame(card.sessionID, card.parent.mapToItem(card.rowSpace, card.x, card.y, card.width, card.height));
        if (card.staged && card.list.showRunning) {
            const at = card.parent.mapToGlobal(card.x, card.y);
            card.list.reportShowPart("row", card.sessionID, Qt.rect(at.x, at.y, card.width, card.height));
        }
    }

    // A move of the deck's own slides from the old place.
    function follow() {
        const deckWidth = card.parent ? card.parent.width : -1;
        const placed = !isNaN(card.laidX) && card.laidDeckWidth === deckWidth;
        const dx = card.laidX - card.x;
        const dy = card.laidY - card.y;
        // Less than half a point is the layout's rounding, not a move.
        const moved = Math.abs(dx) >= 0.5 || Math.abs(dy) >= 0.5;
        if (placed && moved && card.restacked && ListMotion.slides(card.reduceMotion) && card.list && card.list.expanded) {
            slideX.jumpTo(slideX.value + dx);
            slideY.jumpTo(slideY.value + dy);
            slideX.target = 0;
            slideY.target = 0;
        }
        card.laidX = card.x;
        card.laidY = card.y;
        card.laidDeckWidth = deckWidth;
        card.reportFrame();
    }

    // A leaving card already faded out (or made leaving) tells its model.
    function leaveIfFaded() {
        if (!card.leaving || card.tiles === null || fade.running || fade.value > 0)
            return;
        // Not from inside a handler of the card's own, which the row's
        // removal ends.
        const tiles = card.tiles;
        const id = card.sessionID;
        Qt.callLater(() => tiles.departed(id));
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
    canExpandAsk: !leaving
    isProjectNameAmbiguous: ambiguous
    enabled: !leaving
    // The first-launch show stages its own sessions' cards.
    readonly property bool staged: sessionID.startsWith("intro-")
    // The parts the first-launch show's stage hides now.
    readonly property var showHidden: list ? list.hiddenShowParts : []
    opacity: fade.value * (staged && showHidden.indexOf("row:" + sessionID) >= 0 ? 0 : 1)
    // A leaving card shrinks as it fades.
    scale: leaving ? ListMotion.leaveScale(reduceMotion) + (1 - ListMotion.leaveScale(reduceMotion)) * fade.value : 1
    // Only while it slides: a transform maps the card's points in single
    // precision, and the morph and the sightings read them exactly.
    transform: slideX.running || slideY.running ? [shift] : []
    onExpandAsk: {
        if (card.list)
            card.list.expandAsk(card.sessionID);
    }
    onXChanged: follow()
    onYChanged: follow()
    onWidthChanged: reportFrame()
    onIndexChanged: card.restacked = true
    onHeightChanged: reportFrame()
    onRowSpaceChanged: reportFrame()
    onLeavingChanged: {
        fade.target = card.leaving ? 0 : 1;
        card.reportFrame();
        card.leaveIfFaded();
    }
    Component.onCompleted: {
        fade.jumpTo(ListMotion.startOpacity(card.enters));
        fade.target = card.leaving ? 0 : 1;
        // The first tile of a deck is laid at its origin, where it already
        // is: nothing moves it there to record the place.
        if (card.index === 0) {
            card.laidX = 0;
            card.laidY = 0;
            card.laidDeckWidth = card.parent ? card.parent.width : -1;
        }
        card.leaveIfFaded();
    }

    Translate {
        id: shift

        x: slideX.value
        y: slideY.value
    }

    SpringDriver {
        id: fade

        response: ListMotion.response
        dampingFraction: ListMotion.damping
        onRunningChanged: card.leaveIfFaded()
    }

    SpringDriver {
        id: slideX

        response: ListMotion.response
        dampingFraction: ListMotion.damping
        onRunningChanged: {
            if (!running && !slideY.running)
                card.restacked = false;
        }
    }

    SpringDriver {
        id: slideY

        response: ListMotion.response
        dampingFraction: ListMotion.damping
        onRunningChanged: {
            if (!running && !slideX.running)
                card.restacked = false;
        }
    }
}
