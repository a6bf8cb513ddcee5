import QtQuick
import Brimlatch.Conversation

// The task plan's checklist beside a list glyph.
BlockRowBase {
    id: root

    implicitHeight: rail.implicitHeight

    Rail {
        id: rail

        width: root.width
        glyph: "list.bullet"
        glyphColor: root.neutral
        firstLineHeight: 44

        PlanChecklist {
            width: rail.contentItem.width
            plan: root.block
        }
    }
}
