import QtQuick
import Brimlatch.Latch
import Brimlatch.Card

// The helpers a session runs: one row for each of the first three (a dashed
// circle, or a signal dot for one waiting for the user's answer, its label
// and what it is doing), then a line counting the rest and those done. Takes
// no room when there is nothing to list.
Item {
    id: root

    // Maps of id, name and optionally activity, number and job.
    property var running: []
    property real done
    // Ids of the helpers waiting for the user's answer.
    property var asking: []
    property string lit
    property color signal: "white"

    visible: !model.isEmpty
    Latch.signalColour: signal
    implicitWidth: visible ? column.implicitWidth : 0
    implicitHeight: visible ? column.implicitHeight : 0

    SubagentListModel {
        id: model

        running: root.running
        done: root.done
        asking: root.asking
        lit: root.lit
        signalInk: root.Latch.signalInk
    }

    Column {
        id: column

        width: root.width
        spacing: 3

        // Each row's entry carries all it draws with: a delegate reads
        // nothing from outside itself.
        Repeater {
            model: model.rows

            Item {
                id: row

                required property var modelData

                objectName: "helperRow"
                width: parent ? parent.width : 0
                implicitWidth: 18 + label.implicitWidth + (note.text !== "" ? 6 + note.implicitWidth : 0)
                implicitHeight: Math.max(label.implicitHeight, 12)
                Accessible.role: Accessible.StaticText
                Accessible.name: row.modelData.label + (row.modelData.note !== "" ? " " + row.modelData.note : "")

                Item {
                    width: 12
                    height: parent.height

                    Rectangle {
                        objectName: "askingDot"
                        anchors.centerIn: parent
                        visible: row.modelData.asking
                        width: 6
                        height: 6
                        radius: 3
                        color: row.modelData.signalInk
                    }

                    LatchSymbol {
                        anchors.centerIn: parent
                        visible: !row.modelData.asking
                        name: "circle.dashed"
                        size: 10
                        weight: 600
                        colour: Latch.text3
                    }
                }

                LatchText {
                    id: label

                    objectName: "helperLabel"
                    x: 18
                    anchors.verticalCenter: parent.verticalCenter
                    // The label keeps its width before the note takes any.
                    width: Math.min(implicitWidth, Math.max(0, row.width - x))
                    text: row.modelData.label
                    textStyle: TextStyle.Callout
                    weight: 500
                    color: row.modelData.lit ? row.modelData.signalInk : Latch.text2
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    Accessible.ignored: true
                }

                LatchText {
                    id: note

                    objectName: "helperNote"
                    x: label.x + label.width + 6
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(0, row.width - x)
                    visible: text !== "" && width > 0
                    text: row.modelData.note
                    textStyle: TextStyle.Callout
                    color: Latch.text3
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    Accessible.ignored: true
                }
            }
        }

        LatchFigures {
            objectName: "helperSummary"
            x: 18
            visible: text !== ""
            text: model.summary
            textStyle: TextStyle.Footnote
            color: Latch.text3
        }
    }
}
