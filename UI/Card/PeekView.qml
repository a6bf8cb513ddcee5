import QtQuick
import Brimlatch.Latch
import Brimlatch.Card

// The peeking panel's one session: the agent's mark, the folder, one headline
// and a badge on a tile lit in the session's signal colour when it needs the
// user, else its state label on a plain tile. It spans the panel's content
// width from the environment.
Item {
    id: root

    // PeekContent: brand, folder, headline, isLit, signal, headlineColour,
    // badgeWord, badgeSymbol, stateLabel, stateDetail, stateColour.
    property var content: ({})
    readonly property bool isLit: content.isLit === true
    readonly property real contentWidth: Latch.panelContentWidth

    width: contentWidth
    implicitWidth: contentWidth
    implicitHeight: 4 + tile.height + 12

    Item {
        id: tile

        objectName: "peekTile"
        x: 12
        y: 4
        width: Math.max(0, root.width - 24)
        height: row.height + 22
        Latch.litTile: root.isLit ? root.content.signal : null

        TileSurface {
            objectName: "peekSurface"
            anchors.fill: parent
            fill: root.isLit ? root.content.signal : LatchPalette.tile
            isHovering: false
        }

        Item {
            id: row

            x: 16
            y: 11
            width: parent.width - 32
            height: Math.max(mark.height, lines.implicitHeight, trailing.height)

            AgentMark {
                id: mark

                objectName: "peekMark"
                anchors.verticalCenter: parent.verticalCenter
                brand: root.content.brand ?? ""
                size: 18
            }

            Column {
                id: lines

                x: mark.width + 11
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, trailing.x - 11 - x)
                spacing: 1

                LatchText {
                    objectName: "peekFolder"
                    width: parent.width
                    text: root.content.folder ?? ""
                    textStyle: TextStyle.WorkTitle
                    color: Latch.text1
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }

                LatchText {
                    objectName: "peekHeadline"
                    width: parent.width
                    text: root.content.headline ?? ""
                    textStyle: TextStyle.Callout
                    weight: 600
                    color: root.isLit ? Latch.text2 : (root.content.headlineColour ?? Latch.text2)
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            }

            Item {
                id: trailing

                x: parent.width - width
                anchors.verticalCenter: parent.verticalCenter
                width: root.isLit ? badge.width : label.implicitWidth
                height: root.isLit ? badge.height : label.implicitHeight

                TileBadge {
                    id: badge

                    objectName: "peekBadge"
                    visible: root.isLit
                    word: root.content.badgeWord ?? ""
                    symbol: root.content.badgeSymbol ?? ""
                }

                Row {
                    id: label

                    objectName: "peekStateLabel"
                    visible: !root.isLit
                    Accessible.role: Accessible.StaticText
                    Accessible.name: stateLabel.text + (stateDetail.visible ? " · " + stateDetail.text : "")

                    LatchFigures {
                        id: stateLabel

                        objectName: "peekStateWord"
                        text: root.content.stateLabel ?? ""
                        textStyle: TextStyle.Callout
                        weight: 600
                        color: root.content.stateColour ?? Latch.text2
                        Accessible.ignored: true
                    }

                    LatchFigures {
                        id: stateDetail

                        objectName: "peekStateDetail"
                        visible: (root.content.stateDetail ?? "") !== ""
                        text: " · " + (root.content.stateDetail ?? "")
                        textStyle: TextStyle.Callout
                        color: Latch.text3
                        Accessible.ignored: true
                    }
                }
            }
        }
    }
}
