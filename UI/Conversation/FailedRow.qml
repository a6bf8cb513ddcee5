import QtQuick
import Brimlatch.Latch
import Brimlatch.Conversation

// A turn that ended on an error: its text in red beside a red triangle,
// selectable so that it can be copied.
BlockRowBase {
    id: root

    implicitHeight: rail.implicitHeight

    Rail {
        id: rail

        width: root.width
        glyph: "exclamationmark.triangle"
        glyphColor: LatchPalette.red
        firstLineHeight: TextStyle.viewLineStep(TextStyle.Callout, Latch.textScale)

        SelectableText {
            objectName: "failureText"
            width: rail.contentItem.width
            text: root.block.text || ""
            textStyle: TextStyle.Callout
            color: LatchPalette.red
        }
    }
}
