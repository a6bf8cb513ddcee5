import QtQuick
import Brimlatch.Conversation

// The helpers card beside the helpers glyph.
BlockRowBase {
    id: root

    implicitHeight: rail.implicitHeight

    Rail {
        id: rail

        width: root.width
        glyph: "person.2"
        glyphColor: root.neutral
        firstLineHeight: 40

        HelpersCard {
            width: rail.contentItem.width
            card: root.block
            unfolded: root.unfolded
            store: root.store
            transcriptPath: root.transcriptPath
        }
    }
}
