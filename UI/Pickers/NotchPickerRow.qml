import QtQuick
import Brimlatch.Latch

// One choice of a list popup: a check mark that keeps its width whether
// shown or not, so that the titles line up, and the title.
Item {
    id: row

    property string rowID
    property string title
    property bool isSelected: false
    // The popup's row under the pointer.
    property string hoveredID

    signal pointerEntered
    signal pointerExited
    signal chosen

    objectName: "row:" + rowID
    implicitWidth: rowContent.implicitWidth + 16
    implicitHeight: 24

    Rectangle {
        objectName: "highlight"
        anchors.fill: parent
        radius: 12
        color: row.hoveredID === row.rowID ? Latch.raised2 : "transparent"
    }

    Row {
        id: rowContent

        x: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        LatchSymbol {
            objectName: "check"
            width: 12
            anchors.verticalCenter: parent.verticalCenter
            name: "checkmark"
            size: 10
            colour: Latch.text1
            opacity: row.isSelected ? 1 : 0
        }

        LatchText {
            anchors.verticalCenter: parent.verticalCenter
            text: row.title
            textStyle: TextStyle.Callout
            maximumLineCount: 1
            color: row.isSelected ? Latch.text1 : Latch.text2
        }
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onEntered: row.pointerEntered()
        onExited: row.pointerExited()
        onClicked: row.chosen()
    }
}
