import QtQuick
import Brimlatch.Latch
import Brimlatch.Card

// The docked card's state badge: what the session waits for, in words. While
// an approval or a question lights the dock it is a badge with its symbol,
// shortened to its one word ("Needs you", "Question") when the full words do
// not fit the width given; otherwise it is the state's word in its colour,
// cut at its end.
Item {
    id: root

    required property DockLine line

    implicitWidth: line.isLit ? fits.implicitWidth : word.implicitWidth
    implicitHeight: line.isLit ? fits.implicitHeight : word.implicitHeight

    FirstThatFits {
        id: fits

        visible: root.line.isLit
        width: root.width

        // Each badge keeps its own width inside the slot it is given.
        Item {
            implicitWidth: full.implicitWidth
            implicitHeight: full.implicitHeight

            TileBadge {
                id: full

                objectName: "dockBadge"
                word: root.line.label
                symbol: root.line.badgeSymbol
            }
        }

        Item {
            implicitWidth: shortBadge.implicitWidth
            implicitHeight: shortBadge.implicitHeight

            TileBadge {
                id: shortBadge

                objectName: "dockShortBadge"
                word: root.line.shortWord
                symbol: root.line.badgeSymbol
            }
        }
    }

    TileStateWord {
        id: word

        objectName: "dockStateWord"
        visible: !root.line.isLit
        width: Math.min(implicitWidth, root.width)
        word: root.line.label
        colour: root.line.dotColour
        elide: Text.ElideRight
    }
}
