import QtQuick
import Brimlatch.Latch
import Brimlatch.Requests

// The pill, dots and pager of an ask card, over its status line or in the
// dock's header. While an answered request is on screen the cluster stays
// where that request stood, dimmed, and a press on it does nothing.
Item {
    id: root

    property AskCardState card: null
    // The shown status's dot colour, given by the card.
    property color pipColour: "white"
    readonly property AskClusterModel model: AskClusterModel {
        card: root.card
    }

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight
    opacity: model.opacity

    Row {
        id: row

        spacing: 8
        enabled: root.model.takesInput

        AskedAgainPill {
            anchors.verticalCenter: parent.verticalCenter
            visible: root.model.showsAskedAgain
        }

        AskPips {
            objectName: "clusterPips"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.model.showsPips
            index: root.model.index
            count: root.model.count
            color: root.pipColour
        }

        AskPager {
            objectName: "askPager"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.model.hasPosition
            index: root.model.index
            count: root.model.count
            positionText: root.model.positionText
            accessibleLabel: root.model.accessibleLabel
            onStep: delta => root.model.step(index, delta)
        }
    }

    // Under a receipt the whole cluster swallows presses.
    MouseArea {
        objectName: "clusterShield"
        anchors.fill: parent
        visible: !root.model.takesInput
    }
}
