import QtQuick
import Brimlatch.Latch

// A card's status line with its inline styling: rich text its model built
// with every piece of agent text escaped, so no tag of the agent's reaches
// the layout and no image is ever loaded. Links go back to the model, which
// opens them through the message link rules; nothing here opens a link.
Item {
    id: root

    // Rich text made by the card's model.
    property string richText
    // The words it shows, without markup: what a screen reader says.
    property string words
    // 0: no line limit.
    property int lineLimit: 0
    property color color: Latch.text1
    property int textStyle: TextStyle.Title
    readonly property int magnification: TextStyle.viewMagnification(textStyle, Latch.textScale)
    readonly property alias lineCount: label.lineCount
    readonly property alias truncated: label.truncated

    signal linkActivated(string link)

    implicitWidth: Math.ceil(label.implicitWidth / magnification * 100) / 100
    implicitHeight: label.implicitHeight / magnification
    Accessible.role: Accessible.StaticText
    Accessible.name: words

    Text {
        id: label

        objectName: "statusLabel"
        width: root.width * root.magnification
        scale: 1 / root.magnification
        transformOrigin: Item.TopLeft
        font: TextStyle.viewFont(root.textStyle, Latch.textScale, 0)
        color: root.color
        linkColor: root.color
        text: root.richText
        textFormat: Text.RichText
        wrapMode: Text.Wrap
        maximumLineCount: root.lineLimit > 0 ? root.lineLimit : 100000
        elide: root.lineLimit > 0 ? Text.ElideRight : Text.ElideNone
        Accessible.ignored: true
        onLinkActivated: link => root.linkActivated(link)

        HoverHandler {
            cursorShape: label.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
        }
    }
}
