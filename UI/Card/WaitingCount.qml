import QtQuick
import Brimlatch.Latch
import Brimlatch.Card

// How many sessions wait on the user, on the capsule of the most urgent
// reason (finish, failure, question, approval), with its symbol; ten or
// more read "9+".
Rectangle {
    id: root

    property int count: 0
    // Finish, failure, question, approval.
    property int kind: 0
    property bool showsSymbol: true
    readonly property color ink: CardKit.waitingInk(kind)

    implicitWidth: CardKit.waitingWidth(count, showsSymbol)
    implicitHeight: 18
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    color: CardKit.waitingColour(kind)
    Accessible.role: Accessible.StaticText
    Accessible.name: CardKit.waitingLabel(count)

    Row {
        anchors.centerIn: parent
        spacing: 2

        LatchSymbol {
            objectName: "waitingSymbol"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.showsSymbol
            width: 9.5
            height: 9.5
            size: 9.5
            name: CardKit.waitingSymbol(root.kind)
            colour: root.ink
        }

        // Set twice as large and scaled back, so the half point reaches the glyphs.
        Item {
            anchors.verticalCenter: parent.verticalCenter
            width: figure.implicitWidth / 2
            height: figure.implicitHeight / 2

            Text {
                id: figure

                objectName: "waitingText"
                scale: 0.5
                transformOrigin: Item.TopLeft
                text: CardKit.waitingText(root.count)
                textFormat: Text.PlainText
                color: root.ink
                font.family: TextStyle.viewFont(TextStyle.Figure, 1, Font.Black).family
                font.pixelSize: 25
                font.weight: Font.Black
            }
        }
    }
}
