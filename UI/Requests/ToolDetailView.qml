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
            id: pieceLoader

            required property var modelData

            objectName: "detailPiece"
            width: parent ? parent.width : 0
            sourceComponent: modelData.type === "caption" ? caption : modelData.type === "code" ? codeBlock : modelData.type === "diff" ? diff : modelData.type === "options" ? options : modelData.type === "chip" ? chip : parameters
            onLoaded: (pieceLoader.item as DetailPiece).piece = pieceLoader.modelData
        }
    }

    Component {
        id: caption

        DetailPiece {
            id: captionPiece

            implicitHeight: captionText.implicitHeight

            MiddleText {
                id: captionText

                objectName: "detailCaption"
                width: captionPiece.width
                text: captionPiece.piece.text || ""
                lines: 2
                textStyle: TextStyle.Code
                color: Latch.text3
            }
        }
    }

    Component {
        id: codeBlock

        DetailPiece {
            id: codePiece

            implicitHeight: block.height

            Rectangle {
                id: block

                readonly property real textHeight: codeRow.implicitHeight + 18

                objectName: "detailCode"
                width: codePiece.width
                height: Math.min(textHeight, codePiece.piece.maxHeight || 0)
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
                    interactive: contentHeight > height + 0.5

                    Row {
                        id: codeRow

                        x: 12
                        y: 9
                        width: block.width - 24
                        spacing: 8
                        Latch.litTile: null

                        LatchText {
                            id: prompt

                            visible: codePiece.piece.prompt === true
                            width: visible ? implicitWidth : 0
                            text: "$"
                            textStyle: TextStyle.Code
                            color: Latch.text3
                            Accessible.ignored: true
                        }

                        CodeText {
                            objectName: "codeText"
                            width: codeRow.width - (prompt.visible ? prompt.width + 8 : 0)
                            text: codePiece.piece.text || ""
                            textStyle: codePiece.piece.monospaced === false ? TextStyle.Callout : TextStyle.Code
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
    }

    Component {
        id: diff

        DetailPiece {
            id: diffPiece

            implicitHeight: diffView.implicitHeight

            DiffView {
                id: diffView

                objectName: "detailDiff"
                width: diffPiece.width
                rows: diffPiece.piece.rows || []
            }
        }
    }

    Component {
        id: options

        DetailPiece {
            id: optionsPiece

            implicitHeight: optionList.implicitHeight

            OptionList {
                id: optionList

                objectName: "detailOptions"
                width: optionsPiece.width
                rows: optionsPiece.piece.rows || []
            }
        }
    }

    Component {
        id: chip

        DetailPiece {
            id: chipPiece

            implicitHeight: chipLabel.implicitHeight + 2

            Rectangle {
                objectName: "detailChip"
                width: chipLabel.implicitWidth + 10
                height: chipPiece.implicitHeight
                radius: 6
                color: Latch.raised2

                LatchText {
                    id: chipLabel

                    x: 5
                    y: 1
                    text: chipPiece.piece.text || ""
                    textStyle: TextStyle.Footnote
                    color: Latch.text3
                }
            }
        }
    }

    Component {
        id: parameters

        DetailPiece {
            id: parametersPiece

            implicitHeight: grid.implicitHeight

            ParameterGrid {
                id: grid

                objectName: "detailParameters"
                width: parametersPiece.width
                rows: parametersPiece.piece.rows || []
            }
        }
    }
}
