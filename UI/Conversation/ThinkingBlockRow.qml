import QtQuick
import Brimlatch.Conversation

// A thinking block: the thinking row beside an empty rail.
BlockRowBase {
    id: root

    implicitHeight: rail.implicitHeight

    Rail {
        id: rail

        width: root.width
        glyphColor: root.neutral
        firstLineHeight: 26

        ThinkingRow {
            width: rail.contentItem.width
            label: root.block.label || ""
            text: root.block.text || ""
            hasText: root.block.hasText === true
            isExpanded: root.block.hasText === true && root.isOpen(root.blockId)
            onToggled: root.toggle(root.blockId)
            store: root.store
            stateKey: root.blockId
        }
    }
}
