import QtQuick
import Brimlatch.Latch
import Brimlatch.Conversation

// One piece of agent prose's inline text: selectable, read-only, drawn
// magnified and scaled back so that fractional sizes reach the glyphs.
Item {
    id: root

    property string text
    property int textStyle: TextStyle.Prose
    property int weight: 0
    property color color: Latch.text1
    property string linkFolder
    property PathLinkChecks checks: null
    readonly property alias edit: edit

    signal linkActivated(string link)

    implicitWidth: edit.implicitWidth / styler.magnification
    implicitHeight: edit.implicitHeight / styler.magnification

    ProseText {
        id: styler

        document: edit.textDocument
        text: root.text
        textStyle: root.textStyle
        weight: root.weight
        scale: Latch.textScale
        linkFolder: root.linkFolder
        checks: root.checks
    }

    TextEdit {
        id: edit

        objectName: "proseEdit"
        width: root.width * styler.magnification
        scale: 1 / styler.magnification
        transformOrigin: Item.TopLeft
        // The document is written with formats; text set here would be plain.
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        color: root.color
        selectionColor: LatchPalette.azure
        onLinkActivated: link => root.linkActivated(link)
    }
}
