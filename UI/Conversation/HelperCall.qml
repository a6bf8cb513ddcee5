import QtQuick
import Brimlatch.Latch
import Brimlatch.Conversation

// One call of an open helper row: glyph, verb, target and, at the end, its
// counts or a spinner while it runs.
Item {
    id: call

    required property var modelData

    property bool running: false

    objectName: "helperCall"
    height: callVerb.implicitHeight

    Item {
        width: 14
        height: parent.height

        LatchSymbol {
            anchors.centerIn: parent
            name: call.modelData.glyph
            size: 10
            weight: 600
            colour: Latch.text3
        }
    }

    LatchText {
        id: callVerb

        x: 22
        text: call.modelData.verb
        textStyle: TextStyle.Callout
        color: Latch.text3
    }

    LatchText {
        objectName: "helperCallTarget"
        x: callVerb.x + callVerb.width + 8
        width: Math.max(0, Math.min(implicitWidth, callTrailing.x - 8 - x))
        text: call.modelData.target
        textStyle: TextStyle.Callout
        color: Latch.text1
        maximumLineCount: 1
        elide: Text.ElideMiddle
    }

    Item {
        id: callTrailing

        x: call.width - width
        width: Math.max(counts.visible ? counts.implicitWidth : 0, spinner.visible ? 10 : 0)
        height: parent.height

        ActivitySpinner {
            id: spinner

            visible: !call.modelData.hasResult && call.running
            anchors.centerIn: parent
            size: 10
            colour: "#98989d"
            isAnimating: visible
        }

        LineCounts {
            id: counts

            anchors.verticalCenter: parent.verticalCenter
            visible: !spinner.visible && call.modelData.countsKnown
            added: call.modelData.added
            removed: call.modelData.removed
        }
    }
}
