import QtQuick
import QtQuick.Layouts
import Brimlatch.Latch
import Brimlatch.Card
import Brimlatch.Morph

// The folded line of a session whose finish was read, or that rests: its
// mark, title and status, and at the end its state words, or on hover its
// folder and buttons. A tap opens it (a Herdr session jumps); a right click
// opens the card's menu.
Item {
    id: root

    // The card's session; by default the one its card names for its chips.
    property string sessionID: CardChip.card
    property bool dock
    property bool isProjectNameAmbiguous
    property bool isHovering: hover.hovered
    property string pasteboard: "general"
    // The card-to-page morph: who owns the mark, title and state words.
    property int morphOwner: dock ? MorphPartReport.None : MorphPartReport.Card
    property string statusStyled: finishedModel.statusStyled
    readonly property alias finished: finishedModel
    readonly property alias actions: actionsModel

    implicitWidth: row.implicitWidth + 24
    implicitHeight: 30
    Accessible.role: Accessible.Button
    Accessible.name: finishedModel.title + ", " + finishedModel.statusText
    Accessible.onPressAction: actionsModel.press()

    CardHeaderModel {
        id: headerModel

        sessionID: root.sessionID
        dock: root.dock
        isProjectNameAmbiguous: root.isProjectNameAmbiguous
    }

    FinishedContentModel {
        id: finishedModel

        sessionID: root.sessionID
        isProjectNameAmbiguous: root.isProjectNameAmbiguous
    }

    CardActionsModel {
        id: actionsModel

        sessionID: root.sessionID
        isProjectNameAmbiguous: root.isProjectNameAmbiguous
    }

    MinuteClock {
        onTicked: finishedModel.tick()
    }

    HoverHandler {
        id: hover
    }

    Rectangle {
        objectName: "earlierHover"
        anchors.fill: parent
        radius: 14
        color: root.isHovering ? LatchPalette.tile : "transparent"
    }

    MouseArea {
        objectName: "earlierPress"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: mouse => {
            if (mouse.button === Qt.RightButton)
                menu.visible = true;
            else
                actionsModel.press();
        }
    }

    CardMenu {
        id: menu

        objectName: "earlierMenu"
        visible: false
        z: 1
        x: Math.max(0, root.width - width)
        y: root.height
        actions: actionsModel
        onDismissed: menu.visible = false
    }

    RowLayout {
        id: row

        x: 12
        width: root.width - 24
        height: root.height
        spacing: 10

        MorphPartReport {
            part: PanelPresence.Mark
            owner: root.morphOwner
            cardID: root.sessionID

            AgentMark {
                objectName: "earlierMark"
                brand: headerModel.brand
                size: 14
            }
        }

        MorphPartReport {
            Layout.maximumWidth: implicitWidth
            // The title keeps its room before the status text does (up to
            // half the line).
            Layout.minimumWidth: Math.min(implicitWidth, row.width / 2)
            Layout.fillWidth: true
            part: PanelPresence.Title
            owner: root.morphOwner
            cardID: root.sessionID

            LatchText {
                objectName: "earlierTitle"
                width: parent.width
                text: finishedModel.title
                textStyle: TextStyle.Callout
                weight: 600
                color: Latch.text2
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }

        StyledStatus {
            objectName: "earlierStatus"
            Layout.maximumWidth: implicitWidth
            Layout.fillWidth: true
            styledText: root.statusStyled
            textStyle: TextStyle.Callout
            color: Latch.text3
            maximumLineCount: 1
        }

        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 8
        }

        Item {
            visible: root.isHovering && headerModel.folderSubtitle !== ""
            implicitWidth: folder.implicitWidth - 8
            implicitHeight: folder.implicitHeight

            FolderSubtitle {
                id: folder

                objectName: "earlierFolder"
                x: -4
                folder: headerModel.folderSubtitle
                fullPath: headerModel.cwd
                pasteboard: root.pasteboard
            }
        }

        HoverActions {
            objectName: "earlierHoverActions"
            shown: root.isHovering
            actions: actionsModel
            labelled: true
        }

        MorphPartReport {
            visible: !root.isHovering
            part: PanelPresence.State
            owner: root.morphOwner
            cardID: root.sessionID

            LatchText {
                objectName: "earlierState"
                text: finishedModel.stateText
                textStyle: TextStyle.Footnote
                color: Latch.text3
                maximumLineCount: 1
            }
        }
    }
}
