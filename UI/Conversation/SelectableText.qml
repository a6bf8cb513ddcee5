import QtQuick
import Brimlatch.Latch
import Brimlatch.Conversation

// Agent text as written, in one of the design system's styles, wrapped,
// selectable with the pointer and copied with the copy key. With `lines`
// above 0 it is held to that many lines, its end cut with "…".
Item {
    id: root

    property string text
    property int textStyle: TextStyle.Body
    // 0 keeps the style's own weight.
    property int weight: 0
    property color color: Latch.text1
    property int lines: 0
    // What the item shows: the text, or its beginning and "…".
    readonly property string shown: styler.shown
    readonly property alias selectedText: edit.selectedText
    readonly property alias edit: edit

    implicitWidth: Math.ceil(edit.implicitWidth / styler.magnification * 100) / 100
    implicitHeight: edit.implicitHeight / styler.magnification
    Accessible.role: Accessible.StaticText
    Accessible.name: root.text

    PlainText {
        id: styler

        document: edit.textDocument
        text: root.text
        textStyle: root.textStyle
        weight: root.weight
        scale: Latch.textScale
        lines: root.lines
        width: edit.width
    }

    TextEdit {
        id: edit

        objectName: "selectableEdit"
        width: root.width * styler.magnification
        scale: 1 / styler.magnification
        transformOrigin: Item.TopLeft
        // The document is written by the styler; text set here would replace it.
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        persistentSelection: false
        wrapMode: TextEdit.Wrap
        color: root.color
        selectionColor: LatchPalette.azure
        Accessible.ignored: true
    }
}
