import QtQuick
import Brimlatch.Latch
import Brimlatch.Requests

// What a waiting tool call will do, over its risk note: the pieces its
// ToolDetailModel lists, each bounded (code blocks scroll past their line
// maximum, captions and parameter values shorten in their middle past two
// lines). Draws only; it keeps no state and runs nothing.
Column {
    id: root

    property ToolDetailModel detail: null
    readonly property var pieces: detail ? detail.pieces : []

    spacing: 6

    Row {
        objectName: "riskNote"
        visible: root.detail !== null && root.detail.riskNote !== ""
        width: parent.width
        spacing: 5

        LatchSymbol {
            anchors.verticalCenter: parent.verticalCenter
            width: 13
            height: 13
            size: 13
            name: "exclamationmark.triangle"
            colour: Latch.signalInk(RequestMarks.riskColour)
        }

        LatchText {
            objectName: "riskNoteText"
            width: parent.width - 18
            text: root.detail ? root.detail.riskNote : ""
            textStyle: TextStyle.Callout
            color: Latch.signalInk(RequestMarks.riskColour)
            wrapMode: Text.Wrap
        }
    }

    Repeater {
        model: root.pieces

        delegate: Loader {
            required property var modelData

            objectName: "detailPiece"
            width: parent ? parent.width : 0
            sourceComponent: modelData.type === "caption" ? caption : modelData.type === "code" ? codeBlock : modelData.type === "diff" ? diff : modelData.type === "options" ? options : modelData.type === "chip" ? chip : parameters
        }
    }

    Component {
        id: caption

        MiddleText {
            required property var modelData

            objectName: "detailCaption"
            text: modelData.text
            lines: 2
            textStyle: TextStyle.Code
            color: Latch.text3
        }
    }

    Component {
        id: codeBlock

        Rectangle {
            id: block

            required property var modelData
            readonly property real textHeight: codeRow.implicitHeight + 18

            objectName: "detailCode"
            height: Math.min(textHeight, modelData.maxHeight)
            radius: 12
            color: Latch.sunken
            border.width: 1
            border.color: Latch.line
            clip: true

            Flickable {
                id: scroller

                objectName: "codeScroller"
                anchors.fill: parent
                contentHeight: block.textHeight
                boundsBehavior: Flickable.StopAtBounds
                interactive: contentHeight > height

                Row {
                    id: codeRow

                    x: 12
                    y: 9
                    width: block.width - 24
                    spacing: 8
                    Latch.litTile: null

                    LatchText {
                        id: prompt

                        visible: block.modelData.prompt
                        width: visible ? implicitWidth : 0
                        text: "$"
                        textStyle: TextStyle.Code
                        color: Latch.text3
                        Accessible.ignored: true
                    }

                    CodeText {
                        objectName: "codeText"
                        width: codeRow.width - (prompt.visible ? prompt.width + 8 : 0)
                        text: block.modelData.text
                        textStyle: block.modelData.monospaced ? TextStyle.Code : TextStyle.Callout
                    }
                }
            }

            Rectangle {
                objectName: "scrollIndicator"
                visible: scroller.interactive
                x: parent.width - 5
                y: scroller.visibleArea.yPosition * parent.height
                width: 3
                height: scroller.visibleArea.heightRatio * parent.height
                radius: 1.5
                color: Latch.text4
            }
        }
    }

    Component {
        id: diff

        DiffView {
            required property var modelData

            objectName: "detailDiff"
            rows: modelData.rows
        }
    }

    Component {
        id: options

        OptionList {
            required property var modelData

            objectName: "detailOptions"
            rows: modelData.rows
        }
    }

    Component {
        id: chip

        Item {
            id: chipItem

            required property var modelData

            objectName: "detailChip"
            implicitHeight: chipLabel.implicitHeight + 2

            Rectangle {
                width: chipLabel.implicitWidth + 10
                height: parent.implicitHeight
                radius: 6
                color: Latch.raised2

                LatchText {
                    id: chipLabel

                    x: 5
                    y: 1
                    text: chipItem.modelData.text
                    textStyle: TextStyle.Footnote
                    color: Latch.text3
                }
            }
        }
    }

    Component {
        id: parameters

        ParameterGrid {
            required property var modelData

            objectName: "detailParameters"
            rows: modelData.rows
        }
    }
}
