import QtQuick
import QtQuick.Controls
import Brimlatch.Latch
import Brimlatch.Card

// The small buttons a card shows while the pointer is on it: Hide (Unhide
// for a hidden session; never on a demo session) and Jump, with or without
// their labels. They fade in and out with the pointer; while they fade out
// they take no room, drawn leftwards from their right edge over whatever
// takes their place.
Item {
    id: root

    required property CardActionsModel actions
    property bool labelled: true
    // The pointer is on the card.
    property bool shown: true
    property alias spacing: buttons.spacing

    implicitWidth: shown ? buttons.implicitWidth : 0
    implicitHeight: buttons.implicitHeight
    visible: shown || opacity > 0
    opacity: shown ? 1 : 0

    Behavior on opacity  {
        NumberAnimation {
            duration: LatchMotion.hoverDuration
            easing.type: LatchMotion.hoverEasing
        }
    }

    Row {
        id: buttons

        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: root.labelled ? 9 : 2

        QuietButton {
            id: hideButton

            objectName: "hideButton"
            visible: root.actions.offersHide
            compact: true
            showsLabel: root.labelled
            label: root.actions.isSilenced ? "Unhide" : "Hide"
            icon: root.actions.isSilenced ? "eye" : "eye.slash"
            LatchToolTip {
                visible: hideButton.hovered
                text: root.actions.isSilenced ? "Show this session in the list again" : "Hide this session from the panel"
            }

            onClicked: root.actions.isSilenced ? root.actions.unhide() : root.actions.hide()
        }

        QuietButton {
            id: jumpButton

            objectName: "jumpButton"
            compact: true
            showsLabel: root.labelled
            label: "Jump"
            icon: "arrow.up.forward"
            LatchToolTip {
                visible: jumpButton.hovered
                text: root.actions.jumpHelp
            }

            onClicked: root.actions.jump("Jump")
        }
    }
}
