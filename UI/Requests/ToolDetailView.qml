import QtQuick
import Brimlatch.Latch
import Brimlatch.Requests

// What a waiting tool call will do, over its risk note: the pieces its
// ToolDetailModel lists, each bounded (code blocks scroll past their line
// maximum, captions and parameter values shorten in their middle past two
// lines). A long code block lays out only the chunks of its text that come
// into view. Draws only; it keeps no state and runs nothing.
Column {
    id: root

    property ToolDetailModel detail: null
    // What it shows, { riskNote, pieces }: the detail's view, or the value a
    // hand-over made this view with (kept while the view leaves).
    property var value: detail ? detail.view : null
    readonly property var pieces: value ? value.pieces : []
    readonly property string riskNote: value ? value.riskNote : ""

    spacing: 6

    Row {
        objectName: "riskNote"
        visible: root.riskNote !== ""
        width: parent.width
        spacing: 5

        LatchSymbol {
            anchors.verticalCenter: parent.verticalCenter
            width: 13
            height: 13
            size: 13
            name: "exclamationmark.triangle"
            Latch.signalColour: RequestMarks.riskColour
            colour: Latch.signalInk
        }

        LatchText {
            objectName: "riskNoteText"
            width: parent.width - 18
            text: root.riskNote
            textStyle: TextStyle.Callout
            Latch.signalColour: RequestMarks.riskColour
            color: Latch.signalInk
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

            readonly property var chunks: piece.chunks || []
            readonly property bool chunked: chunks.length > 1

            implicitHeight: block.height

            Rectangle {
                id: block

                readonly property real textHeight: codeRow.implicitHeight + 18
                readonly property real greatest: codePiece.piece.maxHeight || 0

                objectName: "detailCode"
                width: codePiece.width
                // A chunked text is always taller than the block.
                height: codePiece.chunked ? greatest : Math.min(textHeight, greatest)
                radius: 12
                color: Latch.sunken
                border.width: 1
                border.color: Latch.line
                clip: true

                Flickable {
                    id: scroller

                    objectName: "codeScroller"
                    visible: !codePiece.chunked
                    anchors.fill: parent
                    contentHeight: block.textHeight
                    boundsBehavior: Flickable.StopAtBounds
                    interactive: visible && contentHeight > height + 0.5

                    CodeRow {
                        id: codeRow

                        x: 12
                        y: 9
                        width: block.width - 24
                        text: codePiece.chunked ? "" : codePiece.piece.text || ""
                        prompt: codePiece.piece.prompt === true
                        monospaced: codePiece.piece.monospaced !== false
                    }
                }

                CodeChunks {
                    id: chunkList

                    objectName: "codeChunks"
                    visible: codePiece.chunked
                    anchors.fill: parent
                    chunks: codePiece.chunked ? codePiece.chunks : []
                    prompt: codePiece.piece.prompt === true
                    monospaced: codePiece.piece.monospaced !== false
                }

                Rectangle {
                    readonly property Flickable shown: codePiece.chunked ? chunkList : scroller

                    objectName: "scrollIndicator"
                    visible: shown !== null && shown.interactive && shown.contentHeight > shown.height + 0.5
                    x: parent.width - 5
                    y: shown ? shown.visibleArea.yPosition * parent.height : 0
                    width: 3
                    height: shown ? shown.visibleArea.heightRatio * parent.height : 0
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
