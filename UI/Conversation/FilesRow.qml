import QtQuick
import Brimlatch.Latch
import Brimlatch.Conversation

// The changed files card beside a green check.
BlockRowBase {
    id: root

    implicitHeight: rail.implicitHeight

    Rail {
        id: rail

        width: root.width
        glyph: "checkmark.circle"
        glyphColor: LatchPalette.green
        firstLineHeight: 40

        FilesChangedCard {
            width: rail.contentItem.width
            card: root.block
        }
    }
}
