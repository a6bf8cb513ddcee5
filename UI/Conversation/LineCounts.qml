import QtQuick
import Brimlatch.Latch

// Added lines in green and removed lines after a minus sign, red when any
// were removed; read as one sentence by assistive tools.
Row {
    id: root

    property int added: 0
    property int removed: 0

    spacing: 5
    Accessible.role: Accessible.StaticText
    Accessible.name: root.added + " lines added, " + root.removed + " removed"

    LatchText {
        objectName: "addedCount"
        text: "+" + root.added
        textStyle: TextStyle.Footnote
        weight: 500
        color: LatchPalette.green
        Accessible.ignored: true
    }

    LatchText {
        objectName: "removedCount"
        text: "\u2212" + root.removed
        textStyle: TextStyle.Footnote
        weight: 500
        color: root.removed >= 1 ? LatchPalette.red : Latch.text3
        Accessible.ignored: true
    }
}
