import QtQuick
import Brimlatch.Latch
import Brimlatch.Requests

// Confirms an answer the user has just given: a checkmark (allowed) or a
// cross (denied) and the receipt's words on one line, 30 pt tall.
Item {
    id: root

    property int kind: RequestMarks.Allowed
    property string text

    implicitWidth: 12 + symbol.width + 6 + label.implicitWidth + 12
    implicitHeight: 30
    height: 30
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Latch.raised2
    }

    LatchSymbol {
        id: symbol

        objectName: "receiptSymbol"
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        name: RequestMarks.receiptSymbol(root.kind)
        size: 11
        weight: 600
        colour: RequestMarks.receiptSymbolColour(root.kind, Latch.text2)
        Accessible.ignored: true
    }

    LatchText {
        id: label

        objectName: "receiptText"
        x: symbol.x + symbol.width + 6
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, root.width - x - 12)
        text: root.text
        textStyle: TextStyle.Callout
        weight: 500
        color: Latch.text1
        maximumLineCount: 1
        elide: Text.ElideRight
        Accessible.ignored: true
    }
}
