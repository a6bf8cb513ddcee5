import QtQuick
import Brimlatch.Latch

// A glyph column 20 points wide and the content beside it, 12 points apart.
// Without a glyph the column stays, so every railed row keeps one leading
// edge. The glyph sits level with the content's first line.
Item {
    id: root

    property string glyph
    property color glyphColor: "#98989d"
    // The height of the content's first line, which the glyph centres on.
    property real firstLineHeight: TextStyle.viewLineStep(TextStyle.Prose, Latch.textScale)
    default property alias content: holder.data
    readonly property alias contentItem: holder

    implicitHeight: Math.max(holder.childrenRect.height, glyphColumn.height)

    Item {
        id: glyphColumn

        objectName: "railGlyphColumn"
        width: 20
        height: root.glyph.length > 0 ? root.firstLineHeight : 1
        Accessible.ignored: true

        LatchSymbol {
            objectName: "railGlyph"
            visible: root.glyph.length > 0
            anchors.centerIn: parent
            name: root.glyph
            size: 12
            weight: 600
            colour: root.glyphColor
        }
    }

    Item {
        id: holder

        objectName: "railContent"
        x: 32
        width: Math.max(0, root.width - 32)
        height: childrenRect.height
    }
}
