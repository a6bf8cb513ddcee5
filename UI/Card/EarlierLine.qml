import QtQuick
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

    // Everything at its own width.
    implicitWidth: 24 + 14 + 30 + 8 + row.trailing + titleText.implicitWidth + statusText.implicitWidth + (row.showsFolder ? folder.implicitWidth - 8 : 0)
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
                menu.open(this, mouse.x, mouse.y);
            else
                actionsModel.press();
        }
    }

    CardMenuOpener {
        id: menu

        objectName: "earlierMenu"
        sessionID: root.sessionID
        isProjectNameAmbiguous: root.isProjectNameAmbiguous
    }

    // Left to right: mark, title, status, a spacer of at least 8, then while
    // hovered the folder and the buttons, else the state words, 10 apart.
    // The buttons and state words keep their own widths; of the rest the
    // title takes what it needs first, then the folder, and the status what
    // is left, cut at its tail. Placed here rather than by a layout, which
    // rounds widths down to whole points (cutting a status that just fits),
    // or a row, which drops the gap of an item cut to nothing.
    Item {
        id: row

        readonly property bool showsFolder: root.isHovering && headerModel.folderSubtitle !== ""
        readonly property real buttonsWidth: hoverButtons.visible ? hoverButtons.width : 0
        readonly property real stateWidth: stateReport.visible ? stateReport.width : 0
        // Right of the spacer: each shown item with the gap before it.
        readonly property real trailing: (showsFolder ? 10 : 0) + (buttonsWidth > 0 ? buttonsWidth + 10 : 0) + (stateWidth > 0 ? stateWidth + 10 : 0)
        // What title, folder and status share: the line less the mark, the
        // gaps after the mark, title and status, the spacer's 8 and the
        // trailing items.
        readonly property real free: Math.max(0, width - 14 - 30 - 8 - trailing)
        readonly property real titleWidth: Math.min(titleText.implicitWidth, free)
        readonly property real folderWidth: showsFolder ? Math.max(0, Math.min(folder.implicitWidth - 8, free - titleWidth)) : 0
        readonly property real statusWidth: Math.max(0, Math.min(statusText.implicitWidth, free - titleWidth - folderWidth))
        // The right ends of the trailing items, from the line's end.
        readonly property real buttonsEnd: width - (stateWidth > 0 ? stateWidth + 10 : 0)
        readonly property real folderEnd: buttonsEnd - (buttonsWidth > 0 ? buttonsWidth + 10 : 0)

        x: 12
        width: root.width - 24
        height: root.height

        MorphPartReport {
            anchors.verticalCenter: parent.verticalCenter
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
            x: 24
            width: row.titleWidth
            anchors.verticalCenter: parent.verticalCenter
            part: PanelPresence.Title
            owner: root.morphOwner
            cardID: root.sessionID

            LatchText {
                id: titleText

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
            id: statusText

            objectName: "earlierStatus"
            x: 24 + row.titleWidth + 10
            width: row.statusWidth
            anchors.verticalCenter: parent.verticalCenter
            styledText: root.statusStyled
            textStyle: TextStyle.Callout
            color: Latch.text3
            maximumLineCount: 1
        }

        Item {
            visible: row.showsFolder
            x: row.folderEnd - row.folderWidth
            width: row.folderWidth
            height: folder.implicitHeight
            anchors.verticalCenter: parent.verticalCenter

            FolderSubtitle {
                id: folder

                objectName: "earlierFolder"
                x: -4
                width: parent.width + 8
                folder: headerModel.folderSubtitle
                fullPath: headerModel.cwd
                pasteboard: root.pasteboard
            }
        }

        HoverActions {
            id: hoverButtons

            objectName: "earlierHoverActions"
            x: row.buttonsEnd - width
            anchors.verticalCenter: parent.verticalCenter
            shown: root.isHovering
            actions: actionsModel
            labelled: true
        }

        MorphPartReport {
            id: stateReport

            objectName: "earlierStateReport"
            x: row.width - width
            anchors.verticalCenter: parent.verticalCenter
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
