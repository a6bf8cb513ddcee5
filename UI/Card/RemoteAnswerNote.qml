import QtQuick
import QtQuick.Controls
import Brimlatch.Latch
import Brimlatch.Card

// Stands in a remote session's ask tile in place of the answer controls:
// the question is answered in the terminal on that machine.
Item {
    id: root

    property string machine
    property color signal: "white"
    readonly property string help: RemoteCardWords.noteHelp(machine)

    implicitWidth: symbol.width + 6 + label.implicitWidth
    implicitHeight: Math.max(symbol.height, label.implicitHeight)
    Accessible.role: Accessible.StaticText
    Accessible.name: label.text
    LatchToolTip {
        visible: hover.hovered
        text: root.help
    }

    HoverHandler {
        id: hover
    }

    LatchSymbol {
        id: symbol

        anchors.verticalCenter: parent.verticalCenter
        name: "desktopcomputer"
        size: 11
        weight: 600
        // Readable on the ask tile lit in this very colour.
        Latch.signalColour: root.signal
        colour: Latch.signalInk
        Accessible.ignored: true
    }

    LatchText {
        id: label

        objectName: "noteText"
        x: symbol.width + 6
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, root.width - x)
        text: RemoteCardWords.noteText(root.machine)
        textStyle: TextStyle.Callout
        weight: 500
        Latch.signalColour: root.signal
        color: Latch.signalInk
        maximumLineCount: 1
        elide: Text.ElideRight
        Accessible.ignored: true
    }
}
