import QtQuick
import Brimlatch.Edge
import Brimlatch.Latch

// The label beside the edge strip while the pointer rests on a mark: the
// brand's first three sessions and a line for the rest, 10 points off the
// strip and centred on the mark. It fades in and out; while it fades out it
// keeps the place and the rows it last showed.
Item {
    id: root

    objectName: "stripLabel"

    // The screen's edge strip, which keeps the label's rows and place
    // while it fades out.
    property EdgeStripSource strip

    x: root.strip.labelX
    y: root.strip.labelCentreY - height / 2
    width: 320
    height: rows.implicitHeight + 18
    opacity: root.strip.labelShown ? 1 : 0
    visible: root.strip.labelShown || opacity > 0
    enabled: false

    Behavior on opacity  {
        NumberAnimation {
            duration: LatchMotion.contentDuration
            easing.type: LatchMotion.contentEasing
        }
    }

    // Black at 0.4 and 10 soft, pushed 3 points away from the strip.
    SoftShadow {
        x: -spread
        y: -spread
        width: parent.width + 2 * spread
        height: parent.height + 2 * spread
        cornerRadius: 16
        offsetX: root.strip.left ? 3 : -3
        blurRadius: 10
        shadowOpacity: 0.4
    }

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: LatchPalette.sheet
        border.width: 1
        border.color: Latch.line
    }

    Column {
        id: rows

        x: 12
        y: 9
        width: parent.width - 24
        spacing: 6

        Repeater {
            model: root.strip.labelRows

            // The title, at least 8 points of room, then the session's
            // state and how long it has been in it.
            delegate: Item {
                id: row

                required property string title
                required property string stateLabel
                required property var stateColour
                required property string stateDetail

                objectName: "labelRow"
                width: parent ? parent.width : 0
                height: Math.max(title.implicitHeight, stateRow.implicitHeight)

                LatchText {
                    id: title

                    objectName: "labelTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, row.width - stateRow.width - 8)
                    text: row.title
                    textStyle: TextStyle.Callout
                    weight: Font.DemiBold
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }

                Row {
                    id: stateRow

                    objectName: "labelState"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.role: Accessible.StaticText
                    Accessible.name: stateLabel.text + separator.text + stateDetail.text

                    LatchText {
                        id: stateLabel

                        objectName: "stateLabel"
                        text: row.stateLabel
                        textStyle: TextStyle.Callout
                        weight: Font.DemiBold
                        color: row.stateColour ?? Latch.text3
                    }

                    LatchText {
                        id: separator

                        visible: stateDetail.text.length > 0
                        text: visible ? " · " : ""
                        textStyle: TextStyle.Callout
                        color: Latch.text3
                    }

                    LatchText {
                        id: stateDetail

                        objectName: "stateDetail"
                        visible: text.length > 0
                        text: row.stateDetail
                        textStyle: TextStyle.Callout
                        color: Latch.text3
                    }
                }
            }
        }

        LatchText {
            objectName: "labelMore"
            visible: text.length > 0
            text: root.strip.labelMore
            textStyle: TextStyle.Footnote
            color: Latch.text3
        }
    }
}
