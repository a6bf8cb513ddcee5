import QtQuick
import Brimlatch.Latch

// The conversation header's state chip: the state's label and its detail on
// a capsule, lit in the signal colour with a symbol when the session needs
// the user or asks a question, on the quiet tile otherwise.
Item {
    id: root

    property string label
    property string detail
    // The words' colour, or the signal colour of a lit chip.
    property color colour: Latch.text2
    // "" for a quiet chip.
    property string symbol
    readonly property bool lit: symbol !== ""

    implicitWidth: row.implicitWidth + (lit ? 10 : 12) + 12
    implicitHeight: 30
    Accessible.role: Accessible.StaticText
    Accessible.name: detail === "" ? label : label + " · " + detail

    Rectangle {
        objectName: "headerChipCapsule"
        anchors.fill: parent
        radius: height / 2
        color: root.lit ? root.colour : LatchPalette.tile2
    }

    Row {
        id: row

        x: root.lit ? 10 : 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        Latch.litTile: root.lit ? root.colour : undefined

        LatchSymbol {
            anchors.verticalCenter: parent.verticalCenter
            visible: root.lit
            width: 11.5
            height: 11.5
            size: 11.5
            weight: 700
            name: root.symbol
            colour: Latch.text1
        }

        LatchText {
            objectName: "headerChipLabel"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.label !== ""
            text: root.label
            textStyle: TextStyle.Callout
            weight: 700
            color: root.lit ? Latch.text1 : root.colour
        }

        LatchText {
            objectName: "headerChipDetail"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.detail !== ""
            text: " · " + root.detail
            textStyle: TextStyle.Callout
            weight: 600
            color: Latch.text4
        }
    }
}
