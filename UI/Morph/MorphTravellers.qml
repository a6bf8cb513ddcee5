import QtQuick
import Brimlatch.Latch
import Brimlatch.Morph

// The card's title, agent mark and state flying to their places in the page
// header as the card grows into its page, the card's state chip cross-fading
// into the header's state view. A part travels only when both ends know its
// frame. Lies over the sheet from its origin, where the frames are measured.
Item {
    id: root

    property real progress: 0
    property string title
    // Part frames by name ("title", "mark", "state") on the card and on the page.
    property var from: ({})
    property var to: ({})
    // The agent mark (sized to its slot's width), the card's state chip and
    // the header's state view (each at its own size), placed in their slots.
    property Item mark
    property Item stateChip
    property Item headerState
    // Each part's frame now, undefined while it does not travel.
    readonly property var titleFrame: MorphCurves.travellerFrame(part(from, "title"), part(to, "title"), progress)
    readonly property var markFrame: MorphCurves.travellerFrame(part(from, "mark"), part(to, "mark"), progress)
    readonly property var stateFrame: MorphCurves.travellerFrame(part(from, "state"), part(to, "state"), progress)
    // The same frames as rectangles, empty while the part does not travel.
    readonly property rect titleRect: titleFrame === undefined ? Qt.rect(0, 0, 0, 0) : titleFrame
    readonly property rect markRect: markFrame === undefined ? Qt.rect(0, 0, 0, 0) : markFrame
    readonly property rect stateRect: stateFrame === undefined ? Qt.rect(0, 0, 0, 0) : stateFrame

    // The frame of the part `name` among `frames`; undefined without one.
    function part(frames: var, name: string): var {
        return frames ? frames[name] : undefined;
    }

    Accessible.ignored: true

    Item {
        objectName: "titleTraveller"
        visible: root.titleFrame !== undefined
        x: visible ? root.titleRect.x : 0
        y: visible ? root.titleRect.y : 0
        width: visible ? root.titleRect.width : 0
        height: visible ? root.titleRect.height : 0

        LatchText {
            anchors.fill: parent
            text: root.title
            textStyle: TextStyle.Title
            color: Latch.text1
            maximumLineCount: 1
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
        }
    }

    Item {
        objectName: "stateTraveller"
        visible: root.stateFrame !== undefined
        x: visible ? root.stateRect.x : 0
        y: visible ? root.stateRect.y : 0
        width: visible ? root.stateRect.width : 0
        height: visible ? root.stateRect.height : 0

        Item {
            objectName: "stateChipTraveller"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: childrenRect.width
            height: childrenRect.height
            opacity: MorphCurves.stateChipOpacity(root.progress)
            data: root.stateChip ? [root.stateChip] : []
        }

        Item {
            objectName: "headerStateTraveller"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: childrenRect.width
            height: childrenRect.height
            opacity: MorphCurves.headerStateOpacity(root.progress)
            data: root.headerState ? [root.headerState] : []
        }
    }

    Item {
        objectName: "markTraveller"
        visible: root.markFrame !== undefined
        x: visible ? root.markRect.x : 0
        y: visible ? root.markRect.y : 0
        width: visible ? root.markRect.width : 0
        height: width
        data: root.mark ? [root.mark] : []
    }
}
