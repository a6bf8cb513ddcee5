import QtQuick
import Brimlatch.Latch
import Brimlatch.Companions

// The button offering one companion choice: its face (the character, the
// usage ring or the crossed-out circle) and its name. On hover the
// character wakes; each choose moment replays its celebration (or its
// active clip) from the start. Two looks: "notch" for the grid in the
// notch, "settings" for the companion settings page.
Item {
    id: root

    // The choice: id and name.
    required property var choice
    property string chrome: "notch"
    property bool isSelected: false
    property bool isChoosing: false
    // The usage store, for the usage face.
    property var usage: null
    property bool forceHover: false
    property int playCount: 0
    readonly property bool hovered: mouse.containsMouse || forceHover
    readonly property string kind: CompanionSelection.kindOf(choice.id)
    readonly property string faceMood: isChoosing ? CompanionSelection.chooseMood(choice.id) : hovered ? "active" : "resting"

    // The tile has keyboard focus, and focus last moved by keyboard.
    readonly property bool showsFocusRing: activeFocus && FocusVisibility.fromKeyboard

    signal activated

    implicitWidth: 54
    implicitHeight: chrome === "notch" ? 56 : settingsLook.implicitHeight
    Accessible.role: Accessible.Button
    Accessible.name: choice.name
    Accessible.selected: isSelected
    Accessible.onPressAction: root.activated()
    // The settings page moves through its tiles by keyboard; the notch panel
    // never takes the keyboard.
    activeFocusOnTab: chrome === "settings"
    Keys.onSpacePressed: root.activated()
    Keys.onReturnPressed: root.activated()
    onIsChoosingChanged: {
        if (isChoosing)
            playCount += 1;
    }

    // The notch look.
    Rectangle {
        objectName: "notchBackground"
        visible: root.chrome === "notch"
        width: 54
        height: 56
        radius: 12
        color: root.isSelected ? Latch.raised2 : root.hovered ? Qt.rgba(Latch.raised2.r, Latch.raised2.g, Latch.raised2.b, Latch.raised2.a * 0.6) : "transparent"
        border.width: root.isSelected ? 1 : 0
        border.color: Latch.lineStrong

        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            topPadding: 5
            spacing: 3

            CompanionFace {
                anchors.horizontalCenter: parent.horizontalCenter
                kind: root.kind
                characterId: root.choice.id
                mood: root.faceMood
                restartKey: root.playCount
                usage: root.usage
            }

            LatchText {
                objectName: "name"
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.choice.name
                textStyle: TextStyle.Footnote
                weight: root.isSelected ? Font.Medium : Font.Normal
                maximumLineCount: 1
                color: root.isSelected || root.hovered ? Latch.text1 : Latch.text2
            }
        }
    }

    // The settings look.
    Column {
        id: settingsLook

        objectName: "settingsLook"
        visible: root.chrome === "settings"
        width: 54
        spacing: 5
        bottomPadding: 2

        Item {
            width: 54
            height: 42

            // Behind everything: the shadow a hovered tile casts.
            SoftShadow {
                objectName: "hoverShadow"
                x: -spread
                y: -spread
                width: parent.width + 2 * spread
                height: parent.height + 2 * spread
                visible: root.hovered && !root.isSelected
                cornerRadius: 9
                offsetY: 3
                blurRadius: 5
                shadowOpacity: 0.18
            }

            Rectangle {
                objectName: "selectionRing"
                anchors.fill: parent
                anchors.margins: -4
                visible: root.isSelected
                radius: 13
                color: "transparent"
                border.width: 2
                border.color: LatchPalette.link
            }

            Rectangle {
                objectName: "hoverWash"
                anchors.fill: parent
                anchors.margins: -3
                visible: root.hovered && !root.isSelected
                radius: 12
                color: Qt.rgba(1, 1, 1, 0.07)
            }

            TileFocusRing {
                visible: root.showsFocusRing
                pictureRadius: 9
            }

            Rectangle {
                anchors.fill: parent
                radius: 9
                color: "black"
                border.width: 0.5
                border.color: Qt.rgba(0, 0, 0, 0.2)
            }

            CompanionFace {
                anchors.centerIn: parent
                kind: root.kind
                characterId: root.choice.id
                mood: root.faceMood
                restartKey: root.playCount
                usage: root.usage
            }
        }

        Text {
            objectName: "settingsName"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.choice.name
            textFormat: Text.PlainText
            maximumLineCount: 1
            font.pixelSize: 11
            font.weight: root.isSelected ? Font.DemiBold : Font.Normal
            color: root.isSelected ? LatchPalette.link : LatchPalette.text1
        }
    }

    MouseArea {
        id: mouse

        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.activated()
    }
}
