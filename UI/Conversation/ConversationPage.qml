import QtQuick
import QtQuick.Controls
import Brimlatch.Latch
import Brimlatch.Card
import Brimlatch.Morph
import Brimlatch.Requests
import Brimlatch.Conversation

// One session's whole conversation inside the open panel: the header, a
// rule, the conversation (or a message saying why there is none yet) and the
// dock that says how to answer the session. The conversation follows its
// newest blocks while the reader is at the bottom, counts new entries in a
// pill while the reader is away, loads older pages when its top comes into
// view without moving what the reader sees, and remembers the place when the
// page closes.
Item {
    id: root

    property string sessionID
    // Where the page reads its session and the docked card its receipts.
    property SessionCardSource cardSource: null
    // The most the page may take of the panel's height.
    property real maxHeight: 480
    // The panel is expanded: keys are taken and spinners turn.
    property bool isPanelVisible: true
    // The page is mounted: its conversation is opened, and closed after.
    property bool active: true
    // How the latest change of the page's reveal animates, in milliseconds.
    property int revealDuration: 0
    readonly property bool compact: Latch.panelWidthClass === PanelWidthClass.Compact
    readonly property alias list: list
    // Whether the reader is within 24 pt of the bottom.
    property bool atBottom: true
    // The reply composer, given by the bridge once there is one.
    property Component replyDock: null
    property real appendedWhenLeft: 0
    readonly property int newCount: Math.max(0, root.pageModel.appended - appendedWhenLeft)
    readonly property bool showsPill: newCount >= 1 && !atBottom && root.pageModel.content === ConversationPageModel.List
    readonly property color neutral: "#98989d"
    // The docked card, while the dock shows the session's card.
    readonly property SessionRowView dockedCard: dockCard.item as SessionRowView
    // Far below: the last block is not built.
    readonly property real farAway: 1e9
    // The block at the top edge and how far above it the view starts.
    property string topID
    property real topOffset: 0
    property bool adjusting: false
    // The room below every block.
    readonly property real rowGap: 14
    // A key of the reader's is scrolling the page.
    property bool steering: false

    // Leaves the page.
    signal closeRequested

    // How far the end of the last block lies below the view. Measured on
    // the block itself: the list only estimates the rows it has not built.
    function distance(): real {
        if (list.count === 0)
            return 0;
        const last = list.itemAtIndex(list.count - 1);
        if (last === null)
            return root.farAway;
        return last.y + last.height + list.bottomMargin - list.contentY - list.height;
    }

    // The list lays out what comes into view as it moves, which changes its
    // estimate of the content: it places its end itself, then the margin.
    function toBottom() {
        adjusting = true;
        list.forceLayout();
        list.positionViewAtEnd();
        list.forceLayout();
        const rest = distance();
        if (Math.abs(rest) > 0.5 && rest < root.farAway)
            list.contentY += rest;
        adjusting = false;
    }

    function toTop() {
        steering = true;
        list.contentY = list.originY - list.topMargin;
        steering = false;
        readerMoved();
    }

    // Scrolls by a distance, clamped to the content; negative goes up.
    function scrollBy(delta: real) {
        const top = list.originY - list.topMargin;
        const extent = list.contentHeight + list.topMargin + list.bottomMargin;
        steering = true;
        list.contentY = top + root.pageModel.scrollTarget(list.contentY - top, delta, extent, list.height);
        steering = false;
        readerMoved();
    }

    function noteTop() {
        // The first row that reaches into the view, past the gap between rows.
        let index = -1;
        for (let y = 1; index < 0 && y <= root.rowGap + list.topMargin + 2; y += 2)
            index = list.indexAt(list.width / 2, list.contentY + y);
        if (index < 0)
            return;
        const item = list.itemAtIndex(index);
        if (item === null)
            return;
        topID = root.pageModel.blocks.idAt(index);
        topOffset = item.y - list.contentY;
    }

    // Puts the block `id` at the top edge, `offset` into the view.
    function showBlockAtTop(id: string, offset: real) {
        const index = root.pageModel.blocks.indexOf(id);
        if (index < 0)
            return;
        adjusting = true;
        let item = list.itemAtIndex(index);
        if (item === null) {
            list.positionViewAtIndex(index, ListView.Beginning);
            list.forceLayout();
            item = list.itemAtIndex(index);
        }
        if (item !== null) {
            const target = item.y - offset;
            if (Math.abs(target - list.contentY) > 0.5)
                list.contentY = target;
        }
        adjusting = false;
        topID = id;
        topOffset = offset;
    }

    // Asks for the next older page while the top is within a screen.
    function nearTop() {
        if (root.pageModel.content !== ConversationPageModel.List || root.pageModel.reachedStart)
            return;
        // A list that has not measured its rows yet is one point high and
        // stands at its top, and one that follows the bottom may not stand
        // there yet: its top only seems in view. Asking then read an older
        // page at every opening, which held the bottom back until it came.
        if (list.extent <= 0 || (atBottom && Math.abs(distance()) > 0.5))
            return;
        if (list.contentY - list.originY + list.topMargin < Math.max(list.height, 1))
            root.pageModel.loadOlder();
    }

    // Only the reader leaves the bottom. The list moves its content by
    // itself too (it measures rows as it builds them and changes its
    // estimate of the rows it has not built as they enter its buffer), and
    // those moves must not be taken for the reader's: growth, a new height
    // and the list's estimates keep a page that follows the bottom there.
    function scrolled() {
        if (adjusting || root.pageModel.content !== ConversationPageModel.List)
            return;
        nearTop();
        if (list.moving || steering)
            readerMoved();
    }

    // The reader's wheel, drag, flick or key moved the page: within 24 pt of
    // the bottom it follows the bottom, farther up it keeps the reader's place.
    function readerMoved() {
        if (root.pageModel.content !== ConversationPageModel.List)
            return;
        if (distance() < 24) {
            atBottom = true;
            return;
        }
        if (atBottom) {
            appendedWhenLeft = root.pageModel.appended;
            atBottom = false;
        }
        noteTop();
    }

    function resized() {
        // The reader's scrolling is not fought; its end decides.
        if (adjusting || list.moving || root.pageModel.content !== ConversationPageModel.List)
            return;
        if (!atBottom) {
            // The top edge stays: the block there keeps its place.
            if (topID !== "")
                showBlockAtTop(topID, topOffset);
        } else if (Math.abs(distance()) > 0.5) {
            toBottom();
        }
        // Rows shorter than the view leave its top in view once laid out.
        nearTop();
    }

    function opened() {
        appendedWhenLeft = root.pageModel.appended;
        atBottom = true;
        if (root.pageModel.place !== "") {
            atBottom = false;
            restoreTimer.restart();
        }
    }

    // Performs a page key; whether it was taken.
    function handle(key: int, option: int): bool {
        switch (key) {
        case ConversationKeys.Close:
            root.closeRequested();
            return true;
        case ConversationKeys.LineUp:
            scrollBy(-56);
            return true;
        case ConversationKeys.LineDown:
            scrollBy(56);
            return true;
        case ConversationKeys.PageUp:
            scrollBy(-root.pageModel.pageStep(list.height));
            return true;
        case ConversationKeys.PageDown:
            scrollBy(root.pageModel.pageStep(list.height));
            return true;
        case ConversationKeys.Oldest:
            toTop();
            root.pageModel.loadOlder();
            return true;
        case ConversationKeys.Newest:
            atBottom = true;
            toBottom();
            return true;
        case ConversationKeys.Jump:
            root.pageModel.openInHost();
            return true;
        case ConversationKeys.Allow:
            return root.pageModel.keyMayAnswer("allow") && root.askKeys.allow();
        case ConversationKeys.Deny:
            return root.pageModel.keyMayAnswer("deny") && root.askKeys.deny();
        case ConversationKeys.Option:
            return root.pageModel.keyMayAnswer("option") && root.askKeys.option(option);
        }
        // Reply needs the bridge's live record, which only the reply dock has.
        return false;
    }

    implicitWidth: 560

    // Later turns of the event loop: the list takes its new rows, and lays
    // out the remembered place, before the page reads them.
    Timer {
        id: relayout

        interval: 0
        onTriggered: root.resized()
    }

    Timer {
        id: measureTimer

        interval: 0
        onTriggered: list.measure()
    }

    Timer {
        id: restoreTimer

        interval: 0
        onTriggered: root.showBlockAtTop(root.pageModel.place, 0)
    }
    implicitHeight: column.implicitHeight

    readonly property ConversationPageModel pageModel: ConversationPageModel {
        pageSessionID: root.sessionID
        source: root.cardSource
        active: root.active
        readerPlace: root.atBottom ? "" : root.topID
        onActiveChanged: {
            if (active)
                root.opened();
        }
        // Every end of a load while the top is in view asks for the next;
        // the list takes its new rows before the bottom is found again.
        onModelChanged: {
            root.nearTop();
            relayout.restart();
        }
        // An older page went in front: the reader keeps the place.
        onFirstEntryIDChanged: relayout.restart()
    }

    readonly property UnfoldedSet unfolded: UnfoldedSet {
    }
    readonly property RowStateStore rowStore: RowStateStore {
    }
    readonly property ConversationKeys keys: ConversationKeys {
        page: root
        active: root.isPanelVisible && root.active && root.visible
        onPressed: (key, option) => {
            root.keys.taken = root.handle(key, option);
        }
    }

    readonly property AskKeys askKeys: AskKeys {
        // The docked card's ask side, so that a key answers the ask the card
        // shows; the linter (Qt 6.4) does not see the card's type derive
        // from the one asked for.
        card: root.dockedCard ? root.dockedCard.asks : null // qmllint disable type
    }

    Column {
        id: column

        width: root.width

        // The header: the agent mark, the title block, the state chip and
        // Jump; at compact width the chip drops to a second row.
        Item {
            id: pageHeader

            objectName: "pageHeader"
            width: parent.width
            height: (root.compact ? titleBlock.height + 8 + chipRow.height : Math.max(30, titleBlock.height)) + 22

            MorphPartReport {
                id: mark

                objectName: "pageMark"
                x: root.compact ? 18 : 24
                y: 10 + (root.compact ? (titleBlock.height - 20) / 2 : (Math.max(30, titleBlock.height) - 20) / 2)
                part: PanelPresence.Mark
                owner: MorphPartReport.Page

                AgentMark {
                    brand: root.pageModel.brand
                    size: 20
                }
            }

            MorphPartReport {
                id: titleReport

                objectName: "pageTitle"
                x: mark.x + 32
                y: 10 + (root.compact ? 0 : (Math.max(30, titleBlock.height) - titleBlock.height) / 2)
                width: Math.max(0, (root.compact ? jumpButton.x - 8 : chipRow.x - 12) - x)
                part: PanelPresence.Title
                owner: MorphPartReport.Page

                Column {
                    id: titleBlock

                    width: titleReport.width
                    spacing: 2

                    Row {
                        spacing: 8
                        width: parent.width

                        LatchText {
                            objectName: "pageTitleText"
                            width: Math.min(implicitWidth, parent.width - (badge.visible ? badge.width + 8 : 0))
                            text: root.pageModel.title
                            textStyle: TextStyle.PageTitle
                            color: Latch.text1
                            maximumLineCount: 1
                            elide: Text.ElideRight
                        }

                        MachineBadge {
                            id: badge

                            visible: root.pageModel.machine !== ""
                            name: root.pageModel.machine
                        }
                    }

                    PageReveal {
                        rise: 3
                        duration: root.revealDuration

                        LatchText {
                            objectName: "pageSubtitle"
                            width: titleBlock.width
                            text: root.pageModel.subtitle
                            textStyle: TextStyle.Footnote
                            color: Latch.text3
                            maximumLineCount: root.compact ? 2 : 1
                            wrapMode: root.compact ? Text.Wrap : Text.NoWrap
                            elide: Text.ElideMiddle
                        }
                    }
                }
            }

            Row {
                id: chipRow

                x: root.compact ? titleReport.x : jumpButton.x - 12 - width
                y: root.compact ? 10 + titleBlock.height + 8 : 10 + (Math.max(30, titleBlock.height) - height) / 2
                spacing: root.compact ? 10 : 12
                layoutDirection: root.compact ? Qt.RightToLeft : Qt.LeftToRight

                PageReveal {
                    duration: root.revealDuration
                    visible: root.pageModel.hasContext

                    ContextIndicator {
                        tokens: root.pageModel.contextTokens
                        limit: root.pageModel.contextLimit
                    }
                }

                MorphPartReport {
                    objectName: "pageState"
                    part: PanelPresence.State
                    owner: MorphPartReport.Page

                    HeaderStateChip {
                        label: root.pageModel.chipLabel
                        detail: root.pageModel.chipDetail
                        colour: root.pageModel.chipColour
                        symbol: root.pageModel.chipSymbol
                    }
                }
            }

            PageReveal {
                id: jumpButton

                x: pageHeader.width - (root.compact ? 18 : 24) - width
                y: 10 + (root.compact ? (titleBlock.height - height) / 2 : (Math.max(30, titleBlock.height) - height) / 2)
                duration: root.revealDuration

                SecondaryButton {
                    objectName: "pageJump"
                    label: "Jump"
                    icon: "arrow.up.forward"
                    ToolTip.visible: hovered
                    ToolTip.delay: 800
                    ToolTip.text: root.pageModel.jumpHelp
                    onClicked: root.pageModel.jump()
                }
            }
        }

        PageReveal {
            objectName: "pageRule"
            duration: root.revealDuration

            Rectangle {
                width: root.width
                height: 1
                color: Latch.line
            }
        }

        PageReveal {
            rise: 8
            duration: root.revealDuration

            Item {
                width: root.width
                height: root.pageModel.content === ConversationPageModel.List ? list.height : states.height

                ListView {
                    id: list

                    objectName: "conversationList"
                    visible: root.pageModel.content === ConversationPageModel.List
                    width: root.width
                    // The content's height comes from a handler: a binding on
                    // it would loop through the delegates the height builds.
                    property real extent: 0

                    function measure() {
                        extent = contentHeight + topMargin + bottomMargin;
                    }

                    // Whole points, as every row: the bottom the page follows
                    // and the reader's 24 pt are then exact, not half a point
                    // off after a wheel scroll that ends on whole pixels.
                    height: visible ? Math.floor(root.pageModel.listHeight(root.maxHeight, pageHeader.height, dockArea.height, extent)) : 0
                    clip: true
                    // The gap between blocks lies inside each block's row.
                    // With the list's own spacing, a row whose gap alone
                    // reached past the edge of the built area was added for
                    // the gap and dropped for lying outside, for ever within
                    // one layout: the page hung, its memory growing.
                    spacing: 0
                    topMargin: 14
                    bottomMargin: 16 - root.rowGap
                    cacheBuffer: Math.max(0, height)
                    boundsBehavior: Flickable.StopAtBounds
                    model: root.pageModel.blocks
                    onContentYChanged: root.scrolled()
                    onMovementEnded: {
                        root.readerMoved();
                        relayout.restart();
                    }
                    onContentHeightChanged: {
                        measureTimer.restart();
                        root.resized();
                    }
                    onHeightChanged: root.resized()
                    onCountChanged: relayout.restart()

                    // The header and the rows are components of their own
                    // that read the page: the linter (Qt 6.4) cannot bind
                    // them to it, they resolve at run time.
                    // qmllint disable unqualified
                    header: Item {
                        objectName: "earlierRow"
                        width: root.width
                        height: root.pageModel.reachedStart ? 0 : Math.ceil(Math.max(18, earlier.implicitHeight + (root.pageModel.reachedLimit ? 12 : 0))) + 14
                        visible: !root.pageModel.reachedStart

                        Row {
                            id: earlier

                            anchors.horizontalCenter: parent.horizontalCenter
                            y: root.pageModel.reachedLimit ? 6 : 0
                            spacing: 8

                            ActivitySpinner {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: root.pageModel.isLoadingOlder
                                width: 11
                                height: 11
                                size: 11
                                colour: root.neutral
                                isAnimating: root.isPanelVisible
                            }

                            LatchText {
                                objectName: "earlierText"
                                text: root.pageModel.earlierText
                                textStyle: TextStyle.Footnote
                                color: Latch.text3
                            }
                        }
                    }

                    delegate: ConversationBlockView {
                        required property var blockData
                        required property string blockID

                        objectName: "blockView"
                        x: 24
                        width: root.width - 48
                        bottomGap: root.rowGap
                        block: blockData
                        unfolded: root.unfolded
                        store: root.rowStore
                        cwd: root.pageModel.cwd
                        transcriptPath: root.pageModel.transcriptPath
                    }
                    // qmllint enable unqualified
                }

                // The count of entries that arrived while the reader was away.
                Item {
                    id: pill

                    readonly property string accessibleName: root.newCount + " new, jump to the latest"

                    objectName: "newPill"
                    visible: root.showsPill || opacity > 0
                    opacity: root.showsPill ? 1 : 0
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: list.height - 10 - height
                    width: pillRow.implicitWidth + 24
                    height: 30
                    Accessible.role: Accessible.Button
                    Accessible.name: accessibleName
                    Accessible.onPressAction: pillPress.clicked(null)

                    Behavior on opacity  {
                        NumberAnimation {
                            duration: LatchMotion.contentDuration
                        }
                    }

                    Rectangle {
                        anchors.fill: parent
                        radius: 12
                        color: Latch.raised2
                        border.width: 1
                        border.color: Latch.lineStrong
                    }

                    Row {
                        id: pillRow

                        anchors.centerIn: parent
                        spacing: 6

                        LatchSymbol {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 11
                            height: 11
                            size: 11
                            name: "arrow.down"
                            colour: Latch.text1
                        }

                        LatchText {
                            objectName: "newPillText"
                            text: root.newCount + " new"
                            textStyle: TextStyle.Callout
                            weight: 500
                            color: Latch.text1
                        }
                    }

                    MouseArea {
                        id: pillPress

                        anchors.fill: parent
                        enabled: root.showsPill
                        cursorShape: Qt.PointingHandCursor
                        onClicked: {
                            root.atBottom = true;
                            root.toBottom();
                        }
                    }
                }

                // Why there is no conversation to show, or that it is read.
                Column {
                    id: states

                    objectName: "stateMessage"
                    visible: root.pageModel.content !== ConversationPageModel.List
                    width: root.width
                    topPadding: root.pageModel.content === ConversationPageModel.Loading ? 0 : 36
                    bottomPadding: topPadding
                    spacing: 6

                    Item {
                        objectName: "loadingRow"
                        visible: root.pageModel.content === ConversationPageModel.Loading
                        width: parent.width
                        height: root.pageModel.roomLeft(root.maxHeight, pageHeader.height, dockArea.height)

                        Row {
                            anchors.centerIn: parent
                            spacing: 8

                            ActivitySpinner {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 12
                                height: 12
                                size: 12
                                colour: root.neutral
                                isAnimating: root.isPanelVisible
                            }

                            LatchText {
                                text: "Reading the conversation…"
                                textStyle: TextStyle.Callout
                                color: Latch.text3
                            }
                        }
                    }

                    LatchText {
                        objectName: "stateMessageText"
                        visible: text !== ""
                        x: 40
                        width: parent.width - 80
                        text: root.pageModel.message
                        textStyle: TextStyle.Body
                        weight: 500
                        color: Latch.text2
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                    }

                    LatchText {
                        objectName: "stateDetail"
                        visible: text !== ""
                        x: 40
                        width: parent.width - 80
                        text: root.pageModel.detail
                        textStyle: TextStyle.Callout
                        color: Latch.text3
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                    }

                    Item {
                        visible: root.pageModel.actionLabel !== ""
                        width: parent.width
                        height: action.height + 6

                        SecondaryButton {
                            id: action

                            objectName: "stateAction"
                            y: 6
                            anchors.horizontalCenter: parent.horizontalCenter
                            label: root.pageModel.actionLabel
                            icon: "arrow.up.forward"
                            onClicked: root.pageModel.openInHost()
                        }
                    }
                }
            }
        }

        // The dock and the rule above it; nothing when the session has none.
        PageReveal {
            rise: 4
            duration: root.revealDuration

            Item {
                id: dockArea

                objectName: "pageDockArea"
                visible: root.pageModel.dockKind !== "none" && dockHeight > 0
                readonly property real dockHeight: root.pageModel.dockKind === "card" ? (dockCard.item ? dockCard.implicitHeight : 0) : root.pageModel.dockKind === "elsewhere" ? elsewhere.implicitHeight : root.pageModel.dockKind === "reply" ? (replySlot.item ? replySlot.implicitHeight : 0) : 0
                width: root.width
                height: visible ? dockHeight + 1 + 22 : 0

                Rectangle {
                    width: parent.width
                    height: 1
                    color: Latch.line
                }

                Loader {
                    id: dockCard

                    x: 12
                    y: 11
                    width: parent.width - 24
                    active: root.pageModel.dockKind === "card" && root.cardSource !== null

                    // The session's own card, in its dock presentation.
                    sourceComponent: SessionRowView {
                        objectName: "pageDock"
                        presentation: SessionCardModel.Dock
                        // qmllint disable unqualified
                        source: root.cardSource
                        entry: ({
                                "id": root.sessionID
                            })
                        // qmllint enable unqualified
                    }
                }

                // The reply composer's place. It works through the Claude
                // Code bridge, which the application does not have yet: no
                // session is live on it, so the dock rule never picks this.
                Loader {
                    id: replySlot

                    objectName: "replyDockSlot"
                    x: 12
                    y: 11
                    width: parent.width - 24
                    active: root.pageModel.dockKind === "reply" && root.replyDock !== null
                    sourceComponent: root.replyDock
                }

                ElsewhereDock {
                    id: elsewhere

                    objectName: "elsewhereDock"
                    visible: root.pageModel.dockKind === "elsewhere"
                    x: 12
                    y: 11
                    width: parent.width - 24
                    message: root.pageModel.dockMessage
                    openLabel: root.pageModel.openLabel
                    compact: root.compact
                    onOpen: root.pageModel.openInHost()
                }
            }
        }
    }
}
