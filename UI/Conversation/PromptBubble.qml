import QtQuick
import Brimlatch.Latch
import Brimlatch.Conversation

// The person's prompt on the trailing side, on azure. A prompt of more than
// six laid-out lines folds to six behind "Show more".
Item {
    id: root

    property string text
    property bool queued: false
    property bool isExpanded: false
    // More than six lines: counted on the hidden full copy as laid out, so the
    // text scale cannot make a six-line prompt look longer than it is.
    readonly property bool isLong: measure.edit.lineCount > 6
    // Six of the shown text's own lines.
    readonly property real foldedHeight: shown.implicitHeight * 6 / Math.max(1, shown.edit.lineCount)

    signal toggled

    implicitHeight: column.height
    Accessible.role: Accessible.StaticText
    Accessible.name: "You: " + root.text

    Column {
        id: column

        objectName: "promptColumn"
        readonly property real widest: Math.max(0, Math.min(540, root.width - 120 - 8))

        width: Math.min(widest, Math.max(queuedCaption.visible ? queuedCaption.implicitWidth : 0, bubble.width))
        anchors.right: parent.right
        spacing: 4

        LatchText {
            id: queuedCaption

            objectName: "queuedCaption"
            visible: root.queued
            anchors.right: parent.right
            text: "Queued while the agent worked"
            textStyle: TextStyle.Footnote
            color: Latch.text3
        }

        Rectangle {
            id: bubble

            objectName: "promptBubble"
            readonly property real textWidth: Math.max(1, Math.min(column.widest - 30, Math.ceil(widthProbe.implicitWidth) + 1))

            anchors.right: parent.right
            width: textWidth + 30
            height: inner.height + 20
            color: LatchPalette.azure
            radius: 20
            Latch.litTile: LatchPalette.azure

            // The corner under the trailing edge is the small one.
            Rectangle {
                width: 20
                height: 20
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                radius: 6
                color: LatchPalette.azure
            }

            Column {
                id: inner

                x: 15
                y: 10
                width: bubble.textWidth
                spacing: 4

                Item {
                    width: parent.width
                    height: root.isExpanded || !root.isLong ? shown.implicitHeight : Math.min(shown.implicitHeight, root.foldedHeight)
                    clip: true

                    ProseTextView {
                        id: shown

                        objectName: "promptText"
                        width: parent.width
                        text: root.text
                        textStyle: TextStyle.Body
                        weight: 600
                        color: Latch.text1
                    }
                }

                LatchText {
                    id: toggle

                    objectName: "promptToggle"
                    visible: root.isLong
                    text: root.isExpanded ? "Show less" : "Show more"
                    textStyle: TextStyle.Footnote
                    weight: 500
                    color: Latch.text2
                    Accessible.role: Accessible.Button
                    Accessible.onPressAction: root.toggled()

                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.toggled()
                        // A quick second press is a press too, not a lost one.
                        onDoubleClicked: root.toggled()
                    }
                }
            }
        }
    }

    // The shown text's natural width, never shown: the bubble hugs short prompts.
    ProseTextView {
        id: widthProbe

        visible: false
        width: column.widest - 30
        text: root.text
        textStyle: TextStyle.Body
        weight: 600
    }

    // The full prompt at the bubble's widest, never shown: it measures.
    ProseTextView {
        id: measure

        objectName: "promptMeasure"
        visible: false
        width: column.widest - 30
        text: root.text
        textStyle: TextStyle.Body
    }
}
