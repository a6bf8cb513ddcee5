import QtQuick
import Brimlatch.Latch

// An agent brand's mark until the session card's icons arrive: a disc with
// the brand's initial.
Rectangle {
    id: root

    property string initial: "?"
    property real size: 20

    implicitWidth: size
    implicitHeight: size
    radius: size / 2
    color: LatchPalette.tile2

    Text {
        anchors.centerIn: parent
        text: root.initial
        textFormat: Text.PlainText
        color: LatchPalette.text1
        // The figures' face (Figtree, or the system face without it).
        font.family: TextStyle.viewFont(TextStyle.Figure, 1, Font.Bold).family
        font.pixelSize: Math.round(root.size * 0.45)
        font.bold: true
    }
}
