import QtQuick
import Brimlatch.Latch
import Brimlatch.Card
import Brimlatch.Morph
import Brimlatch.Notch

// A session's conversation page until the conversation page's own view
// arrives: a header with the agent mark, the title and a state dot, which
// record their frames for the card-to-page morph and hide while the card's
// copies fly in, and a rule under it that shows once the page is revealed.
Item {
    id: root

    // id, title, brand, rowState, stateLabel, stateWords
    required property var entry
    // How the latest change of the page's reveal animates, in milliseconds.
    property int revealDuration: 0
    // Where the docked card reads its session and receipts; no dock without.
    property SessionCardSource cardSource: null

    implicitHeight: dock.visible ? Math.max(160, dock.y + dock.height + 14) : 160

    SessionCardModel {
        id: dockModel

        source: root.cardSource
        sessionID: root.entry.id || ""
        presentation: SessionCardModel.Dock
    }

    MorphPartReport {
        id: mark

        objectName: "pageMark"
        x: 14
        y: 14
        part: PanelPresence.Mark
        owner: MorphPartReport.Page

        AgentMark {
            brand: root.entry.brand || ""
            size: 22
        }
    }

    MorphPartReport {
        objectName: "pageTitle"
        x: 46
        width: Math.max(0, Math.min(implicitWidth, root.width - 90))
        anchors.verticalCenter: mark.verticalCenter
        part: PanelPresence.Title
        owner: MorphPartReport.Page

        LatchText {
            width: parent.width
            text: root.entry.title || ""
            textStyle: TextStyle.Title
            color: Latch.text1
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }

    MorphPartReport {
        objectName: "pageState"
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: mark.verticalCenter
        part: PanelPresence.State
        owner: MorphPartReport.Page

        StateDotStandIn {
        }
    }

    PageReveal {
        objectName: "pageRule"
        x: 14
        y: 50
        rise: 4
        duration: root.revealDuration

        Rectangle {
            width: root.width - 28
            height: 1
            color: Latch.line
        }
    }

    // The session's card, docked under the header.
    DockContent {
        id: dock

        objectName: "pageDock"
        x: 14
        y: 62
        width: root.width - 28
        visible: root.cardSource !== null && dockModel.present
        card: CardAskState {
            model: dockModel
        }
    }
}
