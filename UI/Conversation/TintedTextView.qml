import QtQuick
import Brimlatch.Latch
import Brimlatch.Conversation

// Code in the syntax colours, one line or several, never wrapped.
Item {
    id: root

    property string text
    property string language
    property int mark: 0

    implicitWidth: edit.implicitWidth / tinter.magnification
    implicitHeight: edit.implicitHeight / tinter.magnification

    TintedText {
        id: tinter

        document: edit.textDocument
        text: root.text
        language: root.language
        mark: root.mark
        scale: Latch.textScale
    }

    TextEdit {
        id: edit

        objectName: "tintedEdit"
        scale: 1 / tinter.magnification
        transformOrigin: Item.TopLeft
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.NoWrap
        color: LatchPalette.syntaxPlain
        selectionColor: LatchPalette.azure
    }
}
