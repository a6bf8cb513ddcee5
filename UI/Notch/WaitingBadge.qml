import QtQuick
import Brimlatch.Latch

// The waiting badge beside a mark until the session card's badge arrives:
// the count on the colour of the most urgent reason, 29 or 36 points wide.
Rectangle {
    id: root

    property int count: 0
    // Finish, failure, question, approval.
    property int kind: 0

    height: 18
    radius: 9
    color: [LatchPalette.green, LatchPalette.red, LatchPalette.iris, LatchPalette.amber][Math.max(0, Math.min(3, kind))]

    Text {
        anchors.centerIn: parent
        text: root.count
        textFormat: Text.PlainText
        color: "black"
        // The figures' face (Figtree, or the system face without it).
        font.family: TextStyle.viewFont(TextStyle.Figure, 1, Font.Bold).family
        font.pixelSize: 11
        font.bold: true
    }
}
