import QtQuick
import Brimlatch.Latch

// One row of a code block: the shell's "$" when the block has one, then the
// text. A later chunk of a long block keeps the prompt's room free, so its
// text stands under the first chunk's.
Item {
    id: root

    property string text
    // The block has a "$" prompt, and this row shows it.
    property bool prompt: false
    property bool showsPrompt: true
    property bool monospaced: true

    implicitHeight: code.implicitHeight
    Latch.litTile: null

    LatchText {
        id: sign

        visible: root.prompt && root.showsPrompt
        text: "$"
        textStyle: TextStyle.Code
        color: Latch.text3
        Accessible.ignored: true
    }

    CodeText {
        id: code

        objectName: "codeText"
        x: root.prompt ? sign.implicitWidth + 8 : 0
        width: Math.max(0, root.width - x)
        text: root.text
        textStyle: root.monospaced ? TextStyle.Code : TextStyle.Callout
    }
}
