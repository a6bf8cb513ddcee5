import QtQuick
import Brimlatch.Latch

// Figures in a tabular style (the clock, figures): every digit takes the same
// cell, so counting numbers do not jitter.
Row {
    id: root

    property string text
    property int textStyle: TextStyle.Figure
    property int weight: 0
    property color color: Latch.text1
    readonly property real digitCell: probe.magnification > 0 ? TextStyle.viewDigitCell(probe.resolvedFont) / probe.magnification : 0

    // Whether the character `character` is a digit, which takes the digit cell.
    function isDigit(character: string): bool {
        return character >= "0" && character <= "9";
    }

    Accessible.role: Accessible.StaticText
    Accessible.name: text

    LatchText {
        id: probe

        readonly property font resolvedFont: TextStyle.viewFont(root.textStyle, root.Latch.textScale, root.weight)

        visible: false
        textStyle: root.textStyle
        weight: root.weight
    }

    // One cell per character; the row hands each cell its style as it is
    // added, since a delegate reads nothing from outside itself.
    Repeater {
        model: Array.from(root.text)
        onItemAdded: (index, item) => {
            const cell = item as LatchText;
            cell.width = Qt.binding(() => root.isDigit(cell.text) ? root.digitCell : cell.implicitWidth);
            cell.textStyle = Qt.binding(() => root.textStyle);
            cell.weight = Qt.binding(() => root.weight);
            cell.color = Qt.binding(() => root.color);
        }

        LatchText {
            required property string modelData

            horizontalAlignment: Text.AlignHCenter
            text: modelData
            Accessible.ignored: true
        }
    }
}
