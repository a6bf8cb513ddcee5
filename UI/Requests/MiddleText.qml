import QtQuick
import Brimlatch.Latch
import Brimlatch.Requests

// Agent text of at most `lines` lines, shortened in its middle when longer,
// so a path keeps its beginning and its end. Plain text, selectable.
Item {
    id: root

    property string text
    property int lines: 2
    property int textStyle: TextStyle.Code
    property color color: Latch.text3
    readonly property int magnification: TextStyle.viewMagnification(textStyle, Latch.textScale)
    readonly property string shown: label.shownText
    readonly property bool shortened: shown !== text

    implicitWidth: Math.ceil(probe.implicitWidth / magnification * 100) / 100
    implicitHeight: label.implicitHeight / magnification
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    TextEdit {
        id: label

        readonly property string shownText: MiddleTruncation.fit(root.text, font, width, root.lines)

        objectName: "middleTextLabel"
        width: root.width * root.magnification
        scale: 1 / root.magnification
        transformOrigin: Item.TopLeft
        font: TextStyle.viewFont(root.textStyle, Latch.textScale, 0)
        color: root.color
        text: shownText
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.WrapAnywhere
        readOnly: true
        selectByMouse: true
        Accessible.ignored: true
    }

    Text {
        id: probe

        visible: false
        font: label.font
        text: root.text
        textFormat: Text.PlainText
    }
}
