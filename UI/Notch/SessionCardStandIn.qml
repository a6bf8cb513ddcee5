import QtQuick
import Brimlatch.Latch
import Brimlatch.Card
import Brimlatch.Morph
import Brimlatch.Notch

// A session's card until the session card's own view arrives: its agent
// mark, title and a state dot on a tile. It records its frame and its parts'
// frames for the card-to-page morph, hides those parts while they fly, and
// a click opens its conversation.
Rectangle {
    id: root

    // id, title, brand, rowState, stateLabel, stateWords
    required property var entry
    property int textStyle: TextStyle.TileTitle
    // Why the session's latest jump did not land, while that is shown.
    property string jumpNote: ""

    signal opened(string sessionID)

    radius: 12
    color: LatchPalette.tile

    CardFrameReport {
        cardID: root.entry.id
    }

    MouseArea {
        objectName: "cardPress"
        anchors.fill: parent
        onClicked: root.opened(root.entry.id)
    }

    MorphPartReport {
        objectName: "cardMark"
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        part: PanelPresence.Mark
        owner: MorphPartReport.Card
        cardID: root.entry.id

        AgentMark {
            brand: root.entry.brand || ""
            size: 18
        }
    }

    MorphPartReport {
        objectName: "cardTitle"
        x: 40
        width: Math.max(0, Math.min(implicitWidth, root.width - 80))
        anchors.verticalCenter: parent.verticalCenter
        part: PanelPresence.Title
        owner: MorphPartReport.Card
        cardID: root.entry.id

        LatchText {
            width: parent.width
            text: root.entry.title
            textStyle: root.textStyle
            color: LatchPalette.text1
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }

    LatchText {
        objectName: "jumpNote"
        visible: root.jumpNote !== ""
        x: 40
        y: parent.height - height - 3
        width: Math.max(0, root.width - 80)
        text: root.jumpNote
        textStyle: TextStyle.Footnote
        color: LatchPalette.text2
        maximumLineCount: 1
        elide: Text.ElideRight
    }

    MorphPartReport {
        objectName: "cardState"
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        part: PanelPresence.State
        owner: MorphPartReport.Card
        cardID: root.entry.id

        StateDotStandIn {
        }
    }
}
