import QtQuick
import Brimlatch.Latch

// The label beside the edge strip while the pointer rests on a mark: the
// brand's first three sessions and a line for the rest, 10 points off the
// strip and centred on the mark.
Item {
    id: root

    // The screen's EdgeStripModel.
    property var strip

    x: root.strip.labelX
    y: root.strip.labelCentreY - height / 2
    width: 320
    height: rows.implicitHeight + 18
    visible: root.strip.labelShown
    enabled: false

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

            delegate: LatchText {
                required property var modelData

                objectName: "labelRow"
                width: parent ? parent.width : 0
                text: modelData.title
                textStyle: TextStyle.Callout
                weight: Font.DemiBold
                maximumLineCount: 1
                elide: Text.ElideRight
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
