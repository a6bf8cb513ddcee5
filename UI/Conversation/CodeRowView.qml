import QtQuick
import Brimlatch.Latch
import Brimlatch.Conversation

// One line of a code block with line marks: an added or removed line on its
// tint, its sign in green or red.
Rectangle {
    id: root

    property string text
    property int mark: 0
    property string language

    objectName: "codeRow"
    implicitWidth: line.implicitWidth + 24
    height: line.implicitHeight + 2
    color: root.mark === 1 ? LatchPalette.syntaxAddedLine : root.mark === 2 ? LatchPalette.syntaxRemovedLine : "transparent"

    TintedTextView {
        id: line

        x: 12
        y: 1
        text: root.text
        mark: root.mark
        language: root.language
    }
}
