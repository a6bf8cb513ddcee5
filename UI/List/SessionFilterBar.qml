import QtQuick
import Brimlatch.List

// The row at the head of the open list: "All" and "Unread" with their
// counts, the machine menu's button when remote machines are configured, and
// "Mark all read" or the receipt of the last marking with its undo. It is
// built in width variants, widest first, and shows the first that fits.
// It changes nothing itself: every action is a signal its host hands on to
// the screen's view model.
Item {
    id: root

    property int allCount
    property int unreadCount
    property var unreadLit: null
    property bool showsUnread
    property bool hasMenu
    property string machineSelection
    property bool machineOpen
    property bool canMarkRead
    // The number of sessions the last marking marked; 0 without a receipt.
    property int markedCount
    readonly property var variants: FilterBarTexts.variants(hasMenu)
    readonly property int chosen: choose(width)

    signal chooseFilter(string filter)
    signal markAllRead
    signal undo
    signal toggleMachine(Item anchor)

    // The first variant whose ideal width fits, else the last.
    function choose(offered: real): int {
        const measured = measures.children;
        for (let index = 0; index < variants.length && index < measured.length; ++index) {
            if (measured[index].implicitWidth <= offered)
                return index;
        }
        return Math.max(variants.length - 1, 0);
    }

    implicitWidth: measures.children.length > 0 ? measures.children[0].implicitWidth : 0
    implicitHeight: 24

    // Every variant, measured but never drawn; a bar without a machine menu
    // has only the first three.
    Item {
        id: measures

        visible: false

        FilterBarVariant {
            fit: root.variants[0] || [2, 3]
            allCount: root.allCount
            unreadCount: root.unreadCount
            unreadLit: root.unreadLit
            showsUnread: root.showsUnread
            hasMenu: root.hasMenu
            machineSelection: root.machineSelection
            machineOpen: root.machineOpen
            canMarkRead: root.canMarkRead
            markedCount: root.markedCount
        }

        FilterBarVariant {
            fit: root.variants[1] || [2, 3]
            allCount: root.allCount
            unreadCount: root.unreadCount
            unreadLit: root.unreadLit
            showsUnread: root.showsUnread
            hasMenu: root.hasMenu
            machineSelection: root.machineSelection
            machineOpen: root.machineOpen
            canMarkRead: root.canMarkRead
            markedCount: root.markedCount
        }

        FilterBarVariant {
            fit: root.variants[2] || [2, 3]
            allCount: root.allCount
            unreadCount: root.unreadCount
            unreadLit: root.unreadLit
            showsUnread: root.showsUnread
            hasMenu: root.hasMenu
            machineSelection: root.machineSelection
            machineOpen: root.machineOpen
            canMarkRead: root.canMarkRead
            markedCount: root.markedCount
        }

        FilterBarVariant {
            fit: root.variants[3] || [2, 3]
            allCount: root.allCount
            unreadCount: root.unreadCount
            unreadLit: root.unreadLit
            showsUnread: root.showsUnread
            hasMenu: root.hasMenu
            machineSelection: root.machineSelection
            machineOpen: root.machineOpen
            canMarkRead: root.canMarkRead
            markedCount: root.markedCount
        }

        FilterBarVariant {
            fit: root.variants[4] || [2, 3]
            allCount: root.allCount
            unreadCount: root.unreadCount
            unreadLit: root.unreadLit
            showsUnread: root.showsUnread
            hasMenu: root.hasMenu
            machineSelection: root.machineSelection
            machineOpen: root.machineOpen
            canMarkRead: root.canMarkRead
            markedCount: root.markedCount
        }

        FilterBarVariant {
            fit: root.variants[5] || [2, 3]
            allCount: root.allCount
            unreadCount: root.unreadCount
            unreadLit: root.unreadLit
            showsUnread: root.showsUnread
            hasMenu: root.hasMenu
            machineSelection: root.machineSelection
            machineOpen: root.machineOpen
            canMarkRead: root.canMarkRead
            markedCount: root.markedCount
        }
    }

    FilterBarVariant {
        objectName: "filterBarRow"
        anchors.verticalCenter: parent.verticalCenter
        fit: root.variants[root.chosen] || [0, 0]
        live: true
        allCount: root.allCount
        unreadCount: root.unreadCount
        unreadLit: root.unreadLit
        showsUnread: root.showsUnread
        hasMenu: root.hasMenu
        machineSelection: root.machineSelection
        machineOpen: root.machineOpen
        canMarkRead: root.canMarkRead
        markedCount: root.markedCount
        onChooseFilter: filter => root.chooseFilter(filter)
        onMarkAllRead: root.markAllRead()
        onUndo: root.undo()
        onToggleMachine: anchor => root.toggleMachine(anchor)
    }
}
