import QtQuick
import Brimlatch.Latch

// Every control of the design system in its states, on the dark panel and on
// lit tiles, for people to look at (the view tests render it to a picture).
Rectangle {
    id: root

    readonly property var signals: [LatchPalette.amber, LatchPalette.iris, LatchPalette.azure, LatchPalette.green, LatchPalette.red]

    width: 860
    height: 1000
    color: LatchPalette.sheet

    Column {
        x: 20
        y: 20
        spacing: 14

        LatchText {
            text: "Latch"
            textStyle: TextStyle.PageTitle
        }

        Row {
            spacing: 8

            Repeater {
                model: root.signals

                PrimaryButton {
                    required property color modelData

                    label: "Allow"
                    icon: "checkmark"
                    signalColour: modelData
                }
            }

            SecondaryButton {
                label: "Deny"
            }

            SecondaryButton {
                label: "Disabled"
                enabled: false
            }

            QuietButton {
                label: "More"
                icon: "ellipsis"
                showsLabel: false
            }

            QuietButton {
                label: "Quiet"
            }
        }

        Row {
            spacing: 8

            PrimaryButton {
                label: "Compact"
                compact: true
                signalColour: LatchPalette.azure
            }

            SecondaryButton {
                label: "Compact"
                compact: true
                icon: "chevron.left"
            }

            Item {
                enabled: false
                implicitWidth: disabledPrimary.implicitWidth
                implicitHeight: disabledPrimary.implicitHeight

                PrimaryButton {
                    id: disabledPrimary

                    label: "Disabled primary"
                }
            }

            KeyHint {
                key: "1"
            }

            KeyHint {
                key: "Return"
            }

            MetaPill {
                text: "3 files · 2 min"
            }
        }

        Repeater {
            model: root.signals

            Rectangle {
                required property color modelData

                width: 820
                height: 46
                radius: 12
                color: modelData
                Latch.litTile: modelData

                Row {
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8

                    PrimaryButton {
                        label: "Allow"
                        signalColour: LatchPalette.amber
                    }

                    SecondaryButton {
                        label: "Deny"
                    }

                    SecondaryButton {
                        label: "Disabled"
                        enabled: false
                    }

                    QuietButton {
                        label: "Quiet"
                    }

                    ChoiceMark {
                        anchors.verticalCenter: parent.verticalCenter
                        selected: true
                        multiSelect: true
                    }

                    ChoiceMark {
                        anchors.verticalCenter: parent.verticalCenter
                        selected: true
                    }

                    ChoiceMark {
                        anchors.verticalCenter: parent.verticalCenter
                    }

                    MetaPill {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "lit tile"
                    }

                    LatchSymbol {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "hand.raised.fill"
                        size: 14
                        Latch.signalColour: LatchPalette.red
                        colour: Latch.signalInk
                    }
                }
            }
        }

        Row {
            spacing: 12

            Repeater {
                model: root.signals

                Row {
                    id: marks

                    required property color modelData

                    spacing: 4

                    ChoiceMark {
                        selected: true
                        multiSelect: true
                        signalColour: marks.modelData
                    }

                    ChoiceMark {
                        selected: true
                        signalColour: marks.modelData
                    }

                    ChoiceMark {
                        signalColour: marks.modelData
                    }
                }
            }

            ActivitySpinner {
                size: 14
                colour: LatchPalette.text2
            }

            BrimlatchMark {
                width: 28
                height: 24
                colour: LatchPalette.text1
            }
        }

        Row {
            spacing: 10

            Repeater {
                model: ["chevron.left", "chevron.right", "chevron.up", "chevron.down", "checkmark", "xmark", "arrow.up.right", "arrow.uturn.backward", "ellipsis", "play.fill", "stop.fill", "hand.raised.fill", "bell.fill", "paperplane.fill", "questionmark", "exclamationmark.triangle.fill"]

                LatchSymbol {
                    required property string modelData

                    name: modelData
                    size: 16
                    colour: LatchPalette.text2
                }
            }
        }

        Repeater {
            model: [TextStyle.Title, TextStyle.Body, TextStyle.Prose, TextStyle.Callout, TextStyle.Footnote, TextStyle.Code, TextStyle.TileTitle, TextStyle.WorkTitle]

            LatchText {
                required property int modelData

                text: "The quick brown fox jumps over the lazy dog 0123456789"
                textStyle: modelData
                color: modelData % 2 ? Latch.text2 : Latch.text1
            }
        }

        Row {
            spacing: 20

            LatchFigures {
                text: "10:41"
                textStyle: TextStyle.Clock
            }

            LatchFigures {
                text: "1,111 · 8,080"
                textStyle: TextStyle.Figure
                color: LatchPalette.text3
            }
        }

        Row {
            spacing: 12

            PanelMaterial {
                width: 200
                height: 90
                fromBar: true
                barHeight: 20
            }

            Item {
                width: 200
                height: 90
                Latch.panelGlass: "blur"

                PanelMaterial {
                    anchors.fill: parent
                    fromBar: true
                    barHeight: 20
                }
            }

            Rectangle {
                width: 300
                height: 90
                radius: 12
                color: LatchPalette.tile

                AnswerFlow {
                    x: 10
                    y: 10
                    width: 280
                    spacing: 8
                    name: "gallery"

                    SecondaryButton {
                        label: "Allow once"
                        compact: true
                    }

                    SecondaryButton {
                        label: "Allow for this session"
                        compact: true
                    }

                    PrimaryButton {
                        label: "Always allow in this folder and below"
                        compact: true
                        signalColour: LatchPalette.amber
                    }
                }
            }
        }
    }
}
