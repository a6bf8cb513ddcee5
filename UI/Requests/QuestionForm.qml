import QtQuick
import Brimlatch.Latch
import Brimlatch.Latch as Kit
import Brimlatch.Requests

// Answers an agent's questions from the card: each question's first four
// options as rows to press, "Submit" when the answer needs more than one
// press, and in the dock the digit keys that choose. While a replacing ask
// is armed the rows and "Submit" are dimmed and swallow presses.
Item {
    id: root

    property AskCardState card: null
    // The session's signal colour.
    property color signalColour: LatchPalette.azure
    readonly property QuestionFormModel model: QuestionFormModel {
        card: root.card
    }

    implicitHeight: form.implicitHeight
    visible: model.available

    Column {
        id: form

        objectName: "formBody"
        width: root.width
        spacing: 10
        opacity: root.model.isArmed ? 0.42 : 1

        // Each entry carries what its rows need: a delegate reads nothing
        // from outside itself.
        Repeater {
            model: Array.from(root.model.questions, (block, question) => Object.assign({
                            "form": root.model,
                            "question": question,
                            "signalColour": root.signalColour
                        }, block))

            Column {
                id: block

                required property var modelData

                width: parent.width
                spacing: 6

                LatchText {
                    objectName: "sectionLabel"
                    visible: block.modelData.label !== ""
                    width: parent.width
                    text: block.modelData.label
                    textStyle: TextStyle.Footnote
                    weight: 500
                    color: Latch.text3
                    wrapMode: Text.Wrap
                }

                Rectangle {
                    objectName: "optionBox"
                    width: parent.width
                    height: options.implicitHeight
                    radius: 12
                    color: Latch.raised
                    border.width: 1
                    border.color: Latch.line
                    clip: true

                    Column {
                        id: options

                        width: parent.width

                        Repeater {
                            model: Array.from(block.modelData.options, (option, position) => Object.assign({
                                            "form": block.modelData.form,
                                            "question": block.modelData.question,
                                            "position": position,
                                            "multiSelect": block.modelData.multiSelect,
                                            "signalColour": block.modelData.signalColour
                                        }, option))

                            Column {
                                id: option

                                required property var modelData

                                width: parent.width

                                Rectangle {
                                    visible: option.modelData.position > 0
                                    width: parent.width
                                    height: 1
                                    color: Latch.line
                                }

                                // The design system's pressable row, not this module's line.
                                Kit.OptionRow {
                                    objectName: "optionRow"
                                    width: parent.width
                                    height: rowContent.implicitHeight + 16
                                    Accessible.name: option.modelData.label
                                    Accessible.selected: option.modelData.selected
                                    fill: option.modelData.selected ? Latch.raised2 : "transparent"
                                    radius: 12
                                    roundsTop: option.modelData.position === 0
                                    roundsBottom: option.modelData.position === block.modelData.options.length - 1
                                    onClicked: option.modelData.form.select(option.modelData.question, option.modelData.position)

                                    Row {
                                        id: rowContent

                                        x: 12
                                        y: 8
                                        width: parent.width - 24
                                        spacing: 10

                                        ChoiceMark {
                                            y: 1
                                            selected: option.modelData.selected
                                            multiSelect: option.modelData.multiSelect
                                            signalColour: option.modelData.signalColour
                                        }

                                        Column {
                                            width: rowContent.width - 16 - 10 - (key.visible ? key.width + 10 : 0)
                                            spacing: 2

                                            LatchText {
                                                objectName: "optionLabel"
                                                width: parent.width
                                                text: option.modelData.label
                                                textStyle: TextStyle.Callout
                                                weight: 500
                                                color: Latch.text1
                                                wrapMode: Text.Wrap
                                                maximumLineCount: 2
                                                elide: Text.ElideRight
                                            }

                                            LatchText {
                                                objectName: "optionDetail"
                                                visible: option.modelData.detail !== ""
                                                width: parent.width
                                                text: option.modelData.detail
                                                textStyle: TextStyle.Footnote
                                                color: Latch.text3
                                                wrapMode: Text.Wrap
                                            }
                                        }

                                        KeyHint {
                                            id: key

                                            objectName: "optionKey"
                                            visible: option.modelData.key !== ""
                                            key: option.modelData.key
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        Item {
            objectName: "formFooter"
            visible: root.model.showsFooter
            width: parent.width
            height: visible ? Math.max(submit.visible ? submit.height : 0, hint.implicitHeight) : 0

            PrimaryButton {
                id: submit

                objectName: "submit"
                visible: root.model.showsSubmit
                enabled: root.model.allAnswered
                anchors.verticalCenter: parent.verticalCenter
                label: "Submit"
                signalColour: root.signalColour
                onClicked: root.model.submit()
            }

            LatchText {
                id: hint

                objectName: "keyHint"
                visible: text !== ""
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: root.model.hint
                textStyle: TextStyle.Footnote
                color: Latch.text3
                Accessible.ignored: true
            }
        }
    }

    // Armed: a press meant for what stood here reaches nothing.
    MouseArea {
        objectName: "formArmShield"
        anchors.fill: form
        visible: root.model.isArmed
    }

    ArmBar {
        visible: root.model.isArmed
        width: form.width
        y: form.height + 4 - height
        color: root.signalColour
    }
}
