import QtQuick
import Brimlatch.Latch

// Text in one of the design system's styles at the text scale of its
// environment. The font comes magnified to a whole pixel size and is scaled
// back here, so fractional sizes such as 14.6 reach the glyphs.
Item {
    id: root

    property alias text: label.text
    property int textStyle: TextStyle.Body
    // 0 keeps the style's own weight.
    property int weight: 0
    property color color: Latch.text1
    property alias elide: label.elide
    property alias wrapMode: label.wrapMode
    property alias maximumLineCount: label.maximumLineCount
    property alias horizontalAlignment: label.horizontalAlignment
    property alias verticalAlignment: label.verticalAlignment
    readonly property alias lineCount: label.lineCount
    readonly property alias truncated: label.truncated
    readonly property int magnification: TextStyle.viewMagnification(textStyle, Latch.textScale)
    readonly property real pixelSize: label.font.pixelSize / magnification
    readonly property real lineStep: TextStyle.viewLineStep(textStyle, Latch.textScale)

    implicitWidth: Math.ceil(label.implicitWidth / magnification * 100) / 100
    implicitHeight: label.implicitHeight / magnification
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Text {
        id: label

        objectName: "latchTextLabel"
        width: root.width * root.magnification
        height: root.height * root.magnification
        scale: 1 / root.magnification
        transformOrigin: Item.TopLeft
        font: TextStyle.viewFont(root.textStyle, root.Latch.textScale, root.weight)
        color: root.color
        lineHeightMode: Text.FixedHeight
        lineHeight: root.lineStep * root.magnification
        verticalAlignment: Text.AlignVCenter
        // Titles, folders and prompts come from outside: never read as markup.
        textFormat: Text.PlainText
        Accessible.ignored: true
    }
}
