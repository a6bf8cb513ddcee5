import QtQuick
import Brimlatch.Conversation

// A work run beside the glyph of the kind that leads it.
BlockRowBase {
    id: root

    implicitHeight: rail.implicitHeight

    Rail {
        id: rail

        width: root.width
        glyph: root.block.glyph || ""
        glyphColor: root.neutral
        firstLineHeight: 26

        WorkRunView {
            width: rail.contentItem.width
            run: root.block
            unfolded: root.unfolded
            store: root.store
        }
    }
}
