import QtQuick
import Brimlatch.Latch
import Brimlatch.Conversation

// The agent's prose beside an empty rail, or plan text beside a list glyph.
BlockRowBase {
    id: root

    implicitHeight: rail.implicitHeight

    Rail {
        id: rail

        width: root.width
        glyph: root.block.kind === "planText" ? "list.bullet" : ""
        glyphColor: root.neutral

        ProseView {
            objectName: "proseText"
            width: rail.contentItem.width
            text: root.block.text || ""
            textStyle: TextStyle.Prose
            linkFolder: root.cwd === "unknown" ? "" : root.cwd
            store: root.store
            stateKey: root.blockId
        }
    }
}
