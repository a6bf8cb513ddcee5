import QtQuick
import Brimlatch.Latch

// One pill of the out-of-sight lane: how many cards lie above or below the
// viewport, lit in the first waiting one's colour when it counts sessions
// that wait for the user.
Item {
    id: root

    // count, text, accessibility, lit (a colour or undefined), target, below.
    property var pill: ({})
    readonly property bool lit: pill.lit !== undefined && pill.lit !== null

    signal activated

    implicitWidth: content.implicitWidth + 24
    implicitHeight: 26
    width: implicitWidth
    height: implicitHeight
    Accessible.role: Accessible.Button
    Accessible.name: pill.accessibility || ""

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.lit ? root.pill.lit : LatchPalette.tile2
        border.width: root.lit ? 0 : 1
        border.color: Qt.rgba(1, 1, 1, 0.12)
    }

    Row {
        id: content

        anchors.centerIn: parent
        spacing: 6

        LatchSymbol {
            anchors.verticalCenter: parent.verticalCenter
            width: 11
            height: 11
            name: root.pill.below ? "arrow.down" : "arrow.up"
            size: 11
            colour: label.color
        }

        LatchText {
            id: label

            objectName: "pillText"
            anchors.verticalCenter: parent.verticalCenter
            text: root.pill.text || ""
            textStyle: TextStyle.Callout
            weight: Font.Bold
            color: root.lit ? LatchPalette.onSignal(root.pill.lit) : "white"
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: root.activated()
    }
}
