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

    Repeater {
        model: Array.from(root.text)

        LatchText {
            required property string modelData

            width: /[0-9]/.test(modelData) ? root.digitCell : implicitWidth
            horizontalAlignment: Text.AlignHCenter
            text: modelData
            textStyle: root.textStyle
            weight: root.weight
            color: root.color
            Accessible.ignored: true
        }
    }
}
