import QtQuick
import Brimlatch.Latch
import Brimlatch.Notch

// The bar around the camera housing: while collapsed the left wing shows one
// mark per agent (with its waiting badge) and the working ring, the right
// wing the snooze moon and the companion; while open the left wing holds the
// conversation's back button or the session filter.
Item {
    id: root

    required property NotchContainerModel panel
    property bool isOpen: false

    signal back

    height: panel.barHeight

    Row {
        id: marks

        objectName: "marksRow"
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 9
        visible: !root.isOpen && !root.panel.introIsRunning

        Repeater {
            model: root.panel.marks

            delegate: Row {
                id: group

                required property string initial
                required property int waitingCount
                required property int waitingKind
                required property real badgeWidth
                required property real size

                spacing: 5

                AgentMark {
                    objectName: "mark"
                    anchors.verticalCenter: parent.verticalCenter
                    size: group.size
                    initial: group.initial
                }

                WaitingBadge {
                    objectName: "waitingBadge"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: group.waitingKind >= 0 && group.waitingCount >= 1
                    width: group.badgeWidth
                    count: group.waitingCount
                    kind: group.waitingKind
                }
            }
        }

        ActivitySpinner {
            objectName: "workingRing"
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            size: 14
            visible: root.panel.showsWorkingRing
        }
    }

    ConversationBackButton {
        objectName: "backButton"
        anchors.left: parent.left
        anchors.leftMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        visible: root.isOpen && root.panel.showsConversation
        count: root.panel.displayCount
        onActivated: root.back()
    }

    LatchText {
        objectName: "filterBar"
        anchors.left: parent.left
        anchors.leftMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        visible: root.isOpen && !root.panel.showsConversation && root.panel.showsSessionFilter
        text: "All sessions"
        textStyle: TextStyle.Callout
        weight: Font.Medium
        color: LatchPalette.text2
    }

    Row {
        objectName: "rightWing"
        anchors.right: parent.right
        anchors.rightMargin: root.isOpen ? 24 : 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 5

        LatchSymbol {
            objectName: "snoozeMoon"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.panel.isSnoozed
            width: 10
            height: 10
            name: "moon"
            size: 10
            colour: LatchPalette.text3
        }

        Rectangle {
            objectName: "companion"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.panel.showsCompanion
            width: root.panel.barHeight * 0.6
            height: width
            radius: width / 2
            color: LatchPalette.amber
        }
    }
}
