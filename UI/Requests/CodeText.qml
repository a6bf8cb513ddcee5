import QtQuick
import Brimlatch.Latch

// Agent text shown whole in a code block: plain, wrapped, selectable, in
// the text1 ink of the dark ground.
Item {
    id: root

    property string text
    property int textStyle: TextStyle.Code
    readonly property int magnification: TextStyle.viewMagnification(textStyle, Latch.textScale)

    implicitHeight: label.implicitHeight / magnification
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    TextEdit {
        id: label

        width: root.width * root.magnification
        scale: 1 / root.magnification
        transformOrigin: Item.TopLeft
        font: TextStyle.viewFont(root.textStyle, Latch.textScale, 0)
        color: Latch.text1
        text: root.text
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        readOnly: true
        selectByMouse: true
        Accessible.ignored: true
    }
}
