import QtQuick
import QtQuick.Layouts
import Brimlatch.Latch
import Brimlatch.Card
import Brimlatch.Morph

// The state line of a finished or failed card: the agent's mark, the state
// word in its colour, and at the far end the labelled hover buttons while
// the pointer is on the card, else a trailing text such as "5 min ago".
RowLayout {
    id: root

    required property CardActionsModel actions
    property string brand
    property string word
    property color colour: Latch.text1
    property string trailing
    property bool isHovering
    // The card-to-page morph: who owns the mark and the state word.
    property int morphOwner: MorphPartReport.None
    property string cardID

    spacing: 9
    implicitHeight: 24

    MorphPartReport {
        part: PanelPresence.Mark
        owner: root.morphOwner
        cardID: root.cardID

        AgentMark {
            objectName: "stateMark"
            brand: root.brand
            size: 16
        }
    }

    MorphPartReport {
        part: PanelPresence.State
        owner: root.morphOwner
        cardID: root.cardID

        TileStateWord {
            objectName: "stateWord"
            word: root.word
            colour: root.colour
        }
    }

    Item {
        Layout.fillWidth: true
        Layout.minimumWidth: 6
    }

    HoverActions {
        objectName: "stateHoverActions"
        shown: root.isHovering
        actions: root.actions
        labelled: true
    }

    LatchText {
        objectName: "stateTrailing"
        visible: !root.isHovering && root.trailing !== ""
        Layout.maximumWidth: implicitWidth
        Layout.fillWidth: true
        text: root.trailing
        textStyle: TextStyle.Footnote
        color: Latch.text3
        maximumLineCount: 1
        elide: Text.ElideMiddle
    }
}
