import QtQuick
import Brimlatch.Latch

// A status in a text style, with the inline styling its C++ model made: the
// text arrives escaped, so nothing in it is read as markup of its own, and
// it never loads or opens anything.
Item {
    id: root

    // Escaped rich text (bold, italic, underline, strike, font face only).
    property string styledText
    property int textStyle: TextStyle.Callout
    property int weight: 0
    property color color: Latch.text2
    property int maximumLineCount: 1
    readonly property int magnification: TextStyle.viewMagnification(textStyle, Latch.textScale)
    readonly property alias lineCount: label.lineCount

    implicitWidth: Math.ceil(label.implicitWidth / magnification * 100) / 100
    implicitHeight: label.implicitHeight / magnification
    Accessible.role: Accessible.StaticText
    Accessible.name: label.text.replace(/<[^>]*>/g, "")

    Text {
        id: label

        objectName: "styledLabel"
        width: root.width * root.magnification
        scale: 1 / root.magnification
        transformOrigin: Item.TopLeft
        font: TextStyle.viewFont(root.textStyle, Latch.textScale, root.weight)
        color: root.color
        lineHeightMode: Text.FixedHeight
        lineHeight: TextStyle.viewLineStep(root.textStyle, Latch.textScale) * root.magnification
        textFormat: Text.StyledText
        text: root.styledText
        wrapMode: Text.Wrap
        maximumLineCount: root.maximumLineCount
        elide: Text.ElideRight
        Accessible.ignored: true
    }
}
