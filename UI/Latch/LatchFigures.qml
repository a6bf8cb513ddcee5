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

    Accessible.role: Accessible.StaticText
    Accessible.name: text

    LatchText {
        id: probe

        readonly property font resolvedFont: TextStyle.viewFont(textStyle, Latch.textScale, weight)

        visible: false
        textStyle: root.textStyle
        weight: root.weight
    }

    // Each cell's model entry carries the row's style: a delegate reads
    // nothing from outside itself.
    Repeater {
        model: Array.from(root.text).map(character => ({
                        "character": character,
                        "cell": root.digitCell,
                        "textStyle": root.textStyle,
                        "weight": root.weight,
                        "color": root.color
                    }))

        LatchText {
            required property var modelData

            width: /[0-9]/.test(modelData.character) ? modelData.cell : implicitWidth
            horizontalAlignment: Text.AlignHCenter
            text: modelData.character
            textStyle: modelData.textStyle
            weight: modelData.weight
            color: modelData.color
            Accessible.ignored: true
        }
    }
}
