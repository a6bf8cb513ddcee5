import QtQuick
import Brimlatch.Latch

// The spotlight's last row: it names what the full list holds, counts the
// sessions the spotlight leaves out, and opens the full list. The counts are
// worded when they fit and numbers beside their dots when they do not.
Item {
    id: root

    property string label
    // Per counter: count, word, colour.
    property var tally
    readonly property bool hovered: mouse.containsMouse
    // Padding, chevron, title and spacer, with the row's three 12-point gaps.
    readonly property bool wordsFit: worded.implicitWidth <= width - 56 - 20 - 12 - title.implicitWidth - 12 - 8 - 12

    signal activated

    implicitHeight: Math.max(title.implicitHeight, 16) + 16
    Accessible.role: Accessible.Button
    Accessible.name: label

    Rectangle {
        objectName: "showAllSurface"
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        radius: 10
        color: LatchPalette.tileDim
    }

    Row {
        x: 28
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        Item {
            width: 20
            height: 9

            LatchSymbol {
                anchors.centerIn: parent
                width: 9
                height: 9
                name: "chevron.down"
                size: 9
                colour: LatchPalette.text3
            }
        }

        LatchText {
            id: title

            objectName: "showAllLabel"
            text: root.label
            textStyle: TextStyle.Callout
            weight: Font.Medium
            color: root.hovered ? LatchPalette.text1 : LatchPalette.text2
        }
    }

    Row {
        id: worded

        objectName: "countsWorded"
        anchors.right: parent.right
        anchors.rightMargin: 28
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        visible: root.wordsFit

        Repeater {
            model: root.tally

            delegate: Row {
                id: counter

                required property int count
                required property string word
                required property color colour

                spacing: 5
                Accessible.name: count + " " + word

                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 6
                    height: 6
                    radius: 3
                    color: counter.colour
                }

                LatchText {
                    text: counter.count + " " + counter.word
                    textStyle: TextStyle.Callout
                    color: LatchPalette.text3
                }
            }
        }
    }

    Row {
        objectName: "countsNumbers"
        anchors.right: parent.right
        anchors.rightMargin: 28
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        visible: !root.wordsFit

        Repeater {
            model: root.tally

            delegate: Row {
                id: number

                required property int count
                required property string word
                required property color colour

                spacing: 5
                Accessible.name: count + " " + word

                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 6
                    height: 6
                    radius: 3
                    color: number.colour
                }

                LatchText {
                    text: number.count
                    textStyle: TextStyle.Callout
                    color: LatchPalette.text3
                }
            }
        }
    }

    MouseArea {
        id: mouse

        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.activated()
    }
}
