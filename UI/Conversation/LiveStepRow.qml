import QtQuick
import Brimlatch.Latch
import Brimlatch.Conversation

// The step the agent runs now: a spinner, what it does, the command of a
// shell step and a stopwatch from the step's start. The stopwatch stands
// still while the panel is not shown.
BlockRowBase {
    id: root

    readonly property alias stopwatch: watch

    implicitHeight: Math.max(headline.implicitHeight, 12)
    Accessible.role: Accessible.StaticText
    Accessible.name: headline.text + (command.text.length > 0 ? " " + command.text : "") + (clockText.text.length > 0 ? " " + clockText.text : "")

    LiveStopwatch {
        id: watch

        since: root.block.hasSince ? root.block.since : NaN
        running: Latch.presence === null || Latch.presence.shown
    }

    Item {
        width: 20
        height: headline.implicitHeight

        ActivitySpinner {
            anchors.centerIn: parent
            size: 12
            colour: "white"
            isAnimating: true
        }
    }

    LatchText {
        id: headline

        objectName: "liveHeadline"
        x: 32
        width: Math.max(0, Math.min(implicitWidth, clockText.x - 8 - x))
        text: root.block.headline || ""
        textStyle: TextStyle.Callout
        weight: 500
        color: Latch.text1
        maximumLineCount: 1
        elide: Text.ElideRight
        Accessible.ignored: true
    }

    LatchText {
        id: command

        objectName: "liveCommand"
        visible: text.length > 0
        x: headline.x + headline.width + 8
        anchors.verticalCenter: headline.verticalCenter
        width: Math.max(0, Math.min(implicitWidth, clockText.x - 8 - x))
        text: root.block.command || ""
        textStyle: TextStyle.Code
        color: Latch.text3
        maximumLineCount: 1
        elide: Text.ElideRight
        Accessible.ignored: true
    }

    // Digits of one width, so the clock does not jitter as it counts.
    LatchFigures {
        id: clockText

        objectName: "liveStopwatch"
        x: root.width - width
        text: watch.text
        textStyle: TextStyle.Footnote
        color: Latch.text3
        Accessible.ignored: true
    }
}
