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
    readonly property var titleFrame: MorphCurves.travellerFrame(from ? from.title : undefined, to ? to.title : undefined, progress)
    readonly property var markFrame: MorphCurves.travellerFrame(from ? from.mark : undefined, to ? to.mark : undefined, progress)
    readonly property var stateFrame: MorphCurves.travellerFrame(from ? from.state : undefined, to ? to.state : undefined, progress)

    Accessible.ignored: true

    Item {
        objectName: "titleTraveller"
        visible: root.titleFrame !== undefined
        x: visible ? root.titleFrame.x : 0
        y: visible ? root.titleFrame.y : 0
        width: visible ? root.titleFrame.width : 0
        height: visible ? root.titleFrame.height : 0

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
        x: visible ? root.stateFrame.x : 0
        y: visible ? root.stateFrame.y : 0
        width: visible ? root.stateFrame.width : 0
        height: visible ? root.stateFrame.height : 0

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
        x: visible ? root.markFrame.x : 0
        y: visible ? root.markFrame.y : 0
        width: visible ? root.markFrame.width : 0
        height: width
        data: root.mark ? [root.mark] : []
    }
}
