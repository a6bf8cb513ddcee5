import QtQuick
import Brimlatch.Latch
import Brimlatch.Card
import Brimlatch.Requests

// The card of a session docked in its conversation page: a state badge that
// says what the session waits for (its short word when the dock is narrow),
// the ask cluster, the status text and the notes, on a tile lit by an
// approval or a question. A press on the entry's free space does nothing and
// reaches nothing behind it.
Item {
    id: root

    // The card's ask side (an AskCardState; a CardAskState over the card's
    // model gives the styled status text, handed over from one ask to the
    // next, else a plain line stands in for it).
    property var card: null
    readonly property SessionCardModel model: card && card.model ? card.model : null
    // The attention content, bridge body and notes under the status text.
    property Component notes: null
    readonly property DockLine line: DockLine {
        card: root.card
    }

    implicitHeight: stack.implicitHeight + 28
    Accessible.role: Accessible.Grouping
    Accessible.name: line.label

    TileSurface {
        objectName: "dockSurface"
        anchors.fill: parent
        fill: root.line.isLit ? root.line.litColour : LatchPalette.tile
        isHovering: false
    }

    // Free space takes the press and keeps it.
    MouseArea {
        objectName: "dockBackground"
        anchors.fill: parent
    }

    Column {
        id: stack

        x: 16
        y: 14
        width: root.width - 32
        Latch.litTile: root.line.isLit ? root.line.litColour : undefined

        Item {
            id: header

            width: parent.width
            height: Math.max(badgeSlot.height, cluster.implicitHeight)

            Item {
                id: badgeSlot

                // The badge gives way first: it takes what the cluster leaves.
                readonly property real room: Math.max(0, header.width - (cluster.implicitWidth > 0 ? cluster.implicitWidth + 8 : 0) - 8)
                readonly property bool fullFits: fullBadge.implicitWidth <= room

                width: room
                height: root.line.isLit ? fullBadge.implicitHeight : stateWord.implicitHeight
                anchors.verticalCenter: parent.verticalCenter

                TileBadge {
                    id: fullBadge

                    objectName: "dockBadge"
                    visible: root.line.isLit && badgeSlot.fullFits
                    word: root.line.label
                    symbol: root.line.badgeSymbol
                }

                TileBadge {
                    objectName: "dockShortBadge"
                    visible: root.line.isLit && !badgeSlot.fullFits
                    word: root.line.shortWord
                    symbol: root.line.badgeSymbol
                }

                TileStateWord {
                    id: stateWord

                    objectName: "dockStateWord"
                    visible: !root.line.isLit
                    width: Math.min(implicitWidth, badgeSlot.room)
                    word: root.line.label
                    colour: root.line.dotColour
                    elide: Text.ElideRight
                }
            }

            AskCluster {
                id: cluster

                objectName: "dockCluster"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                card: root.card
                pipColour: root.line.shownDotColour
            }
        }

        Item {
            width: 1
            height: 12
        }

        HandOver {
            objectName: "dockStatus"
            visible: root.model !== null
            width: parent.width
            height: visible ? implicitHeight : 0
            opacity: root.line.statusOpacity
            value: root.model ? root.model.statusView : null

            content: CardStatusText {
            }
        }

        LatchText {
            objectName: "dockStatusLine"
            visible: root.model === null
            width: parent.width
            opacity: root.line.statusOpacity
            text: root.line.statusLine
            textStyle: TextStyle.Callout
            color: Latch.text1
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }

        Item {
            width: 1
            height: notesLoader.active ? 10 : 0
        }

        Loader {
            id: notesLoader

            objectName: "dockNotes"
            width: parent.width
            active: root.notes !== null
            sourceComponent: root.notes
        }
    }
}
