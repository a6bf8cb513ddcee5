import QtQuick
import Brimlatch.Latch
import Brimlatch.Notch

// The ask for access on the card of the session it is for: what the access
// is for, then the wait for it, then the grant; the model decides the words.
Row {
    id: root

    // NotchContainerModel.AskStage
    property int stage: NotchContainerModel.AskNone
    property list<string> lines

    signal accepted
    signal dismissed

    spacing: 12
    opacity: stage === NotchContainerModel.AskNone ? 0 : 1

    Behavior on opacity  {
        NumberAnimation {
            duration: 200
        }
    }

    LatchSymbol {
        objectName: "askIcon"
        y: 1
        width: 20
        name: root.stage === NotchContainerModel.AskGranted ? "checkmark" : "hand.raised.fill"
        size: 11
        colour: root.stage === NotchContainerModel.AskGranted ? LatchPalette.green : LatchPalette.iris
    }

    Column {
        width: Math.max(0, root.width - 32)
        spacing: 6

        LatchText {
            objectName: "askLine"
            width: parent.width
            text: root.lines.length > 0 ? root.lines[0] : ""
            textStyle: TextStyle.Callout
            wrapMode: Text.WordWrap
            color: root.stage === NotchContainerModel.AskWaiting ? LatchPalette.text2 : LatchPalette.text1
        }

        LatchText {
            objectName: "askDetail"
            visible: root.lines.length > 1
            width: parent.width
            text: root.lines.length > 1 ? root.lines[1] : ""
            textStyle: TextStyle.Callout
            wrapMode: Text.WordWrap
            color: LatchPalette.text3
        }

        Row {
            visible: root.stage === NotchContainerModel.AskOffered
            spacing: 8
            topPadding: 2

            PrimaryButton {
                objectName: "askContinue"
                label: "Continue"
                compact: true
                signalColour: LatchPalette.iris
                onClicked: root.accepted()
            }

            QuietButton {
                objectName: "askNotNow"
                label: "Not now"
                compact: true
                onClicked: root.dismissed()
            }
        }

        Row {
            visible: root.stage === NotchContainerModel.AskWaiting
            spacing: 8

            // Turns only while this row is shown, so the wait costs nothing
            // once access is granted or the ask is withdrawn.
            ActivitySpinner {
                objectName: "askSpinner"
                anchors.verticalCenter: parent.verticalCenter
                size: 10
                colour: LatchPalette.text2
            }

            // This desktop has no settings page to open for the access.
            QuietButton {
                objectName: "askOpenSettings"
                anchors.verticalCenter: parent.verticalCenter
                label: "Open System Settings"
                compact: true
            }
        }
    }
}
