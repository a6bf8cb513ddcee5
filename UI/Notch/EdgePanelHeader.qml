import QtQuick
import Brimlatch.Latch
import Brimlatch.Companions
import Brimlatch.List
import Brimlatch.Notch

// The row above an open edge panel's sheet: the way back from a
// conversation or the session filter bar, the moon while snoozed, the
// companion.
Item {
    id: root

    required property NotchContainerModel panel
    required property bool snoozed
    // The filter bar's machine button, once it has opened the machine menu:
    // the panel's machine menu hangs under it.
    property Item machineAnchor: null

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

    SessionFilterBar {
        objectName: "filterBar"
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, root.width - 12 - 12 - 30 - 8 - (root.snoozed ? 19 : 0))
        visible: root.panel.showsSessionFilter && !root.panel.showsConversation
        allCount: root.panel.filterAllCount
        unreadCount: root.panel.filterUnreadCount
        unreadLit: root.panel.filterUnreadLit
        showsUnread: root.panel.filterShowsUnread
        hasMenu: root.panel.filterHasMenu
        machineSelection: root.panel.machineSelection
        machineOpen: root.panel.machineOpen
        canMarkRead: root.panel.canMarkAllRead
        markedCount: root.panel.markedCount
        onChooseFilter: choice => root.panel.chooseFilter(choice)
        onMarkAllRead: root.panel.markAllRead(Latch.presence)
        onUndo: root.panel.undoMarkAllRead()
        onToggleMachine: anchor => {
            root.machineAnchor = anchor;
            root.panel.toggleMachineMenu();
        }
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
