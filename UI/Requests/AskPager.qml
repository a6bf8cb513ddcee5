import QtQuick
import Brimlatch.Latch
import Brimlatch.Requests

// A small plate that pages through a card's pending asks: previous, where
// the shown ask stands ("2 of 3"), next. One accessible element.
Rectangle {
    id: root

    property int index
    property int count
    property string positionText
    property string accessibleLabel

    signal step(int delta)

    implicitWidth: 86
    implicitHeight: 20
    width: 86
    height: 20
    radius: 6
    color: Latch.raised2
    Accessible.role: Accessible.Grouping
    Accessible.name: accessibleLabel

    component StepButton: Item {
        id: button

        property string symbol
        property bool active
        property string help

        signal pressed

        width: 22
        height: 20
        Accessible.role: Accessible.Button
        Accessible.name: button.help

        LatchSymbol {
            anchors.centerIn: parent
            name: button.symbol
            size: 9
            weight: 600
            colour: button.active ? Latch.text2 : Latch.text4
        }

        MouseArea {
            objectName: button.objectName + "Area"
            anchors.fill: parent
            enabled: button.active
            onClicked: button.pressed()
        }
    }

    // A press on the plate between or on disabled buttons stays here.
    MouseArea {
        anchors.fill: parent
    }

    StepButton {
        objectName: "previousRequest"
        x: 0
        symbol: "chevron.left"
        active: root.index > 0
        help: "Previous request"
        onPressed: root.step(-1)
    }

    Item {
        x: 22
        width: root.width - 44
        height: root.height
        clip: true

        LatchFigures {
            objectName: "pagerText"
            anchors.centerIn: parent
            text: root.positionText
            textStyle: TextStyle.Footnote
            weight: 500
            color: Latch.text3
            Accessible.ignored: true
        }
    }

    StepButton {
        objectName: "nextRequest"
        x: root.width - 22
        symbol: "chevron.right"
        active: root.index < root.count - 1
        help: "Next request"
        onPressed: root.step(1)
    }
}
