import QtQuick
import QtQuick.Controls
import Brimlatch.Latch
import Brimlatch.Card

// How full a session's context window is: "Context" and a percentage, and
// open, one line of advice (and a "Compact" button where its creator offers
// one). Pressable when its creator takes the press.
Item {
    id: root

    property real tokens
    property real limit
    // The agent's own auto-compact point; undefined for the window less 33000.
    property var autoCompactAt: undefined
    property bool isOpen
    property bool isPressed
    property bool offersCompact
    property bool pressable
    // The card's last chip change, for the capsule's motion.
    property bool animated
    property bool opening
    readonly property string help: model.help
    readonly property alias model: model

    signal tapped
    signal compactRequested

    implicitWidth: capsule.implicitWidth
    implicitHeight: capsule.implicitHeight
    LatchToolTip {
        visible: hover.hovered
        text: root.help
    }

    ContextChipModel {
        id: model

        tokens: root.tokens
        limit: root.limit
        autoCompactAt: root.autoCompactAt
        text2: Latch.text2
        open: root.isOpen
    }

    HoverHandler {
        id: hover
    }

    // The tap area reaches 3 pt beyond the top and bottom without moving
    // the chip; it lies beneath the "Compact" button.
    Item {
        objectName: "tapArea"
        anchors.fill: parent
        anchors.topMargin: -3
        anchors.bottomMargin: -3
        enabled: root.pressable

        // Every tap counts, quick ones too: each toggles the chip.
        TapHandler {
            gesturePolicy: TapHandler.ReleaseWithinBounds
            onTapped: root.tapped()
        }
    }

    HeaderChipCapsule {
        id: capsule

        isOpen: root.isOpen || root.isPressed
        tint: model.capsuleTint
        fill: model.capsuleFill
        closedVertical: root.pressable ? 3 : 0
        closedHorizontal: root.pressable ? 8 : 0
        animated: root.animated
        opening: root.opening

        // The reading, and 4 pt after it the open line while it counts.
        Item {
            implicitWidth: reading.implicitWidth + (line.implicitWidth > 0 ? 4 + line.implicitWidth : 0)
            implicitHeight: Math.max(reading.implicitHeight, line.implicitHeight)

            Row {
                id: reading

                objectName: "reading"
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Accessible.role: root.pressable ? Accessible.Button : Accessible.StaticText
                Accessible.name: "Context " + model.percentLabel
                Accessible.onPressAction: root.tapped()

                LatchText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Context"
                    textStyle: TextStyle.Footnote
                    weight: HeaderChipStyle.fontWeight
                    color: Latch.text3
                    Accessible.ignored: true
                }

                LatchFigures {
                    objectName: "percent"
                    anchors.verticalCenter: parent.verticalCenter
                    text: model.percentLabel
                    textStyle: TextStyle.Footnote
                    weight: HeaderChipStyle.fontWeight
                    color: model.percentColour
                    Accessible.ignored: true
                }
            }

            ChipLine {
                id: line

                objectName: "openLine"
                x: reading.implicitWidth + 4
                anchors.verticalCenter: parent.verticalCenter
                shown: root.isOpen

                LatchText {
                    objectName: "advice"
                    text: "· " + model.message
                    textStyle: TextStyle.Footnote
                    weight: HeaderChipStyle.fontWeight
                    color: model.near ? HeaderChipStyle.amber : Latch.text2
                    maximumLineCount: 1
                }

                LatchText {
                    objectName: "compact"
                    visible: root.offersCompact
                    text: "Compact"
                    textStyle: TextStyle.Footnote
                    weight: HeaderChipStyle.fontWeight
                    color: Latch.text1
                    Accessible.role: Accessible.Button
                    Accessible.onPressAction: root.compactRequested()

                    Rectangle {
                        width: parent.width
                        height: 1
                        anchors.bottom: parent.bottom
                        color: HeaderChipStyle.compactUnderline
                    }

                    TapHandler {
                        gesturePolicy: TapHandler.ReleaseWithinBounds
                        onTapped: root.compactRequested()
                    }
                }
            }
        }
    }
}
