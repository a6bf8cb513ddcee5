import QtQuick
import Brimlatch.Conversation

// A prompt block: the bubble, unfolded while its block is in the page's set.
BlockRowBase {
    id: root

    implicitHeight: bubble.implicitHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: "You: " + (root.block.text || "")

    PromptBubble {
        id: bubble

        width: root.width
        text: root.block.text || ""
        queued: root.block.queued === true
        isExpanded: root.isOpen(root.blockId)
        onToggled: root.toggle(root.blockId)
    }
}
