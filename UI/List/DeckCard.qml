import QtQuick
import Brimlatch.Latch
import Brimlatch.Card
import Brimlatch.List

// One tile of the deck, made from a row of the list's tiles: it reports its
// frame in the rows' space as it moves and asks the list to unfold its ask.
// It fades in when it enters a deck on screen, fades and shrinks when its
// session leaves the section (the row goes once it has faded), and slides
// from its old place when the deck moves it.
// Past the first few the deck makes with their tiles, the session's card is
// made only once the tile comes within half a screen of what the list shows:
// a list of thousands opens about as fast as one of ten.
// Until then the tile takes the height its deck expects of its kind.
Item {
    id: tile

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
    // Given by the deck as the tile is made.
    property ExpandedListBridge list: null
    property Item rowSpace: null
    // The tiles model the tile's row is in (told when the tile has left).
    property var tiles: null
    // The card's name while its session stays in the section.
    property string rowName: "sessionRow"
    // What of the rows' space the list shows now, and the height the deck
    // expects of a card of this kind until it is made.
    property real viewTop: 0
    property real viewBottom: 0
    property real expectedHeight: 0
    readonly property bool reduceMotion: Latch.reduceMotion
    // Where the deck last laid the tile out, and the deck's width then; none
    // before the first time. A deck that changes its width jumps.
    property real laidX: NaN
    property real laidY: NaN
    property real laidDeckWidth: -1
    // The tile's top in the rows' space, as last reported.
    property real spaceTop: NaN
    // The tile's row moved in its section, or rows came or went before it:
    // its moves until it comes to rest are the deck's new order and slide.
    // Other moves (a tile above growing, a new width) jump.
    property bool restacked: false
    property bool jumping: false
    // Made with the tile by the deck, or once the tile comes within half a
    // screen of what the list shows; a made card stays.
    property bool made: false
    // The deck was told that the made card was laid out at a width.
    property bool told: false
    // Set as the deck lets the tile go.
    property bool gone: false
    readonly property SessionRowView row: body.item as SessionRowView
    readonly property var entry: ({
            "id": sessionID,
            "title": title,
            "brand": brand,
            "rowState": rowState,
            "stateLabel": stateLabel,
            "stateWords": stateWords
        })

    // The card was made: the deck hands it to the sheet.
    signal cardMade(Item row)
    // The made card was laid out at a width, once.
    signal cardLaid(Item row)

    // The frame without the tile's own motion: where the deck put it.
    function reportFrame() {
        if (!tile.parent || !tile.rowSpace)
            return;
        const frame = tile.parent.mapToItem(tile.rowSpace, tile.x, tile.y, tile.width, tile.height);
        tile.spaceTop = frame.y;
        if (!tile.list || tile.width <= 0 || tile.leaving)
            return;
        tile.list.reportRowFrame(tile.sessionID, frame);
        if (tile.staged && tile.list.showRunning) {
            const at = tile.parent.mapToGlobal(tile.x, tile.y);
            tile.list.reportShowPart("row", tile.sessionID, Qt.rect(at.x, at.y, tile.width, tile.height));
        }
    }

    // A move of the deck's own slides from the old place.
    function follow() {
        const deckWidth = tile.parent ? tile.parent.width : -1;
        const placed = !isNaN(tile.laidX) && tile.laidDeckWidth === deckWidth;
        const dx = tile.laidX - tile.x;
        const dy = tile.laidY - tile.y;
        // Less than half a point is the layout's rounding, not a move.
        const moved = Math.abs(dx) >= 0.5 || Math.abs(dy) >= 0.5;
        if (placed && moved && tile.restacked && ListMotion.slides(tile.reduceMotion) && tile.list && tile.list.expanded) {
            // A jump stops a running spring for a moment: that is not the
            // end of the slide.
            tile.jumping = true;
            slideX.jumpTo(slideX.value + dx);
            slideY.jumpTo(slideY.value + dy);
            slideX.target = 0;
            slideY.target = 0;
            tile.jumping = false;
        }
        tile.laidX = tile.x;
        tile.laidY = tile.y;
        tile.laidDeckWidth = deckWidth;
        tile.reportFrame();
        tile.consider();
    }

    // Makes the card once the tile is near what the list shows. Not at once:
    // the tile's place is reported from inside the deck's layout, which the
    // new card's height would lay out again.
    // Until the deck has laid it out, every tile is at the top, in view:
    // none counts as near before then.
    // A tile the deck let go of in between keeps its object a while, but no
    // longer its context: the later call asks it nothing then.
    function consider() {
        if (!tile.within(tile.margin()))
            return;
        const self = tile;
        Qt.callLater(() => {
                if (!self.gone)
                    self.make();
            });
    }

    // Half a screen around what the list shows.
    function margin(): real {
        return Math.max(300, (tile.viewBottom - tile.viewTop) / 2);
    }

    function within(margin: real): bool {
        if (tile.made || isNaN(tile.spaceTop) || isNaN(tile.laidY))
            return false;
        return tile.spaceTop <= tile.viewBottom + margin && tile.spaceTop + tile.height >= tile.viewTop - margin;
    }

    // Asked a turn later, when the deck may have moved the tile away. A card
    // in sight is made at once; one only near is made between frames, so
    // that the list keeps moving while it is.
    function make() {
        if (!tile.within(tile.margin()))
            return;
        body.asynchronous = !tile.within(0);
        tile.made = true;
    }

    function tellLaid() {
        if (tile.told || !tile.row || tile.width <= 0)
            return;
        tile.told = true;
        tile.cardLaid(tile.row);
    }

    // A leaving tile already faded out (or made leaving) tells its model.
    function leaveIfFaded() {
        if (!tile.leaving || tile.tiles === null || fade.running || fade.value > 0)
            return;
        // Not from inside a handler of the tile's own, which the row's
        // removal ends.
        const tiles = tile.tiles;
        const id = tile.sessionID;
        Qt.callLater(() => tiles.departed(id));
    }

    objectName: "deckTile"
    implicitHeight: tile.row ? tile.row.implicitHeight : tile.expectedHeight
    onSpaceTopChanged: consider()
    onViewTopChanged: consider()
    onViewBottomChanged: consider()
    // The first-launch show stages its own sessions' cards.
    readonly property bool staged: sessionID.startsWith("intro-")
    // The parts the first-launch show's stage hides now.
    readonly property var showHidden: list ? list.hiddenShowParts : []
    opacity: fade.value * (staged && showHidden.indexOf("row:" + sessionID) >= 0 ? 0 : 1)
    // A leaving tile shrinks as it fades.
    scale: leaving ? ListMotion.leaveScale(reduceMotion) + (1 - ListMotion.leaveScale(reduceMotion)) * fade.value : 1
    // Only while it slides: a transform maps the tile's points in single
    // precision, and the morph and the sightings read them exactly.
    transform: slideX.running || slideY.running ? [shift] : []
    onXChanged: follow()
    onYChanged: follow()
    onWidthChanged: {
        tile.reportFrame();
        tile.tellLaid();
    }
    onIndexChanged: tile.restacked = true
    onHeightChanged: reportFrame()
    onRowSpaceChanged: reportFrame()
    onLeavingChanged: {
        fade.target = tile.leaving ? 0 : 1;
        tile.reportFrame();
        tile.leaveIfFaded();
    }
    Component.onDestruction: tile.gone = true
    Component.onCompleted: {
        fade.jumpTo(ListMotion.startOpacity(tile.enters));
        fade.target = tile.leaving ? 0 : 1;
        // The first tile of a deck is laid at its origin, where it already
        // is: nothing moves it there to record the place.
        if (tile.index === 0) {
            tile.laidX = 0;
            tile.laidY = 0;
            tile.laidDeckWidth = tile.parent ? tile.parent.width : -1;
        }
        tile.leaveIfFaded();
    }

    Loader {
        id: body

        anchors.fill: parent
        active: tile.made
        onLoaded: {
            tile.cardMade(body.item);
            tile.tellLaid();
        }

        sourceComponent: Component {
            SessionRowView {
                // qmllint disable unqualified
                objectName: tile.leaving ? "leavingRow" : tile.rowName
                entry: tile.entry
                deckKind: tile.tileKind
                compactAsk: tile.folded
                canExpandAsk: !tile.leaving
                isProjectNameAmbiguous: tile.ambiguous
                enabled: !tile.leaving
                onExpandAsk: {
                    if (tile.list)
                        tile.list.expandAsk(tile.sessionID);
                }
                // qmllint enable unqualified
            }
        }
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
        onRunningChanged: tile.leaveIfFaded()
    }

    SpringDriver {
        id: slideX

        response: ListMotion.response
        dampingFraction: ListMotion.damping
        onRunningChanged: {
            if (!running && !slideY.running && !tile.jumping)
                tile.restacked = false;
        }
    }

    SpringDriver {
        id: slideY

        response: ListMotion.response
        dampingFraction: ListMotion.damping
        onRunningChanged: {
            if (!running && !slideX.running && !tile.jumping)
                tile.restacked = false;
        }
    }
}
