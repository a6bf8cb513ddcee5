import QtQuick
import QtQuick.Controls
import Brimlatch.Latch
import Brimlatch.Card

// The lines a turn added and removed, and in how many files; its tooltip
// lists every file.
Row {
    id: root

    // [{ path, added, removed }]
    property var files: []
    readonly property var summary: CardKit.diffSummary(files)

    spacing: 5
    Accessible.role: Accessible.StaticText
    Accessible.name: summary.label
    LatchToolTip {
        visible: hover.hovered
        text: root.summary.tooltip
    }

    HoverHandler {
        id: hover
    }

    LatchText {
        objectName: "diffAdded"
        anchors.verticalCenter: parent.verticalCenter
        visible: text.length > 0
        text: root.summary.added
        textStyle: TextStyle.Figure
        Latch.signalColour: LatchPalette.green
        color: Latch.signalInk
    }

    LatchText {
        objectName: "diffRemoved"
        anchors.verticalCenter: parent.verticalCenter
        visible: text.length > 0
        text: root.summary.removed
        textStyle: TextStyle.Figure
        Latch.signalColour: LatchPalette.red
        color: Latch.signalInk
    }

    LatchText {
        objectName: "diffFiles"
        anchors.verticalCenter: parent.verticalCenter
        text: root.summary.files
        textStyle: TextStyle.Footnote
        color: Latch.text3
        Latch.textScale: 1
    }
}
