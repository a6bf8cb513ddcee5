import QtQuick
import Brimlatch.Latch
import Brimlatch.Companions
import Brimlatch.Notch

// The row above an open edge panel's sheet: the way back from a
// conversation, the moon while snoozed, the companion. The session filter
// bar belongs to a view still to come; until then its place stays empty.
Item {
    id: root

    required property NotchContainerModel panel
    required property bool snoozed

    implicitHeight: 44

    ConversationBackButton {
        objectName: "backButton"
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        visible: root.panel.showsConversation
        opacity: visible ? 1 : 0
        count: root.panel.displayCount
        onActivated: root.panel.closeConversation()
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter

        LatchSymbol {
            objectName: "moon"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.snoozed
            name: "moon"
            size: 11
            colour: Latch.text3
            Accessible.role: Accessible.StaticText
            Accessible.name: "Snoozed"
        }

        Item {
            visible: root.snoozed
            width: 8
            height: 1
        }

        EdgeCompanion {
            objectName: "companion"
            width: 30
            height: 30
            director: root.panel.viewModel ? root.panel.viewModel.companionDirector : null
        }
    }
}
