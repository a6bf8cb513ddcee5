import QtQuick
import Brimlatch.List

// One width variant of the filter bar: its segments, the machine button
// with the variant's title, and the trailing control with the variant's
// words. Only the live one names its parts.
Row {
    id: variant

    property var fit: [0, 0]
    property bool live: false
    property int allCount
    property int unreadCount
    property var unreadLit: null
    property bool showsUnread
    property bool hasMenu
    property string machineSelection
    property bool machineOpen
    property bool canMarkRead
    property int markedCount

    signal chooseFilter(string filter)
    signal markAllRead
    signal undo
    signal toggleMachine(Item anchor)

    spacing: 12

    Row {
        spacing: 8

        Row {
            spacing: 4

            FilterSegment {
                objectName: variant.live ? "allSegment" : ""
                title: "All"
                count: variant.allCount
                isSelected: !variant.showsUnread
                onActivated: variant.chooseFilter("all")
            }

            FilterSegment {
                objectName: variant.live ? "unreadSegment" : ""
                title: "Unread"
                count: variant.unreadCount
                lit: variant.unreadLit
                isSelected: variant.showsUnread
                onActivated: variant.chooseFilter("unread")
            }
        }

        MachineFilterControl {
            id: machine

            objectName: variant.live ? "machineButton" : ""
            visible: variant.hasMenu
            selection: variant.machineSelection
            fit: variant.fit[1]
            isOpen: variant.machineOpen
            onToggled: variant.toggleMachine(machine)
        }
    }

    MarkAllReadButton {
        objectName: variant.live ? "markAllRead" : ""
        visible: variant.canMarkRead
        withText: variant.fit[0] === 0
        onActivated: variant.markAllRead()
    }

    MarkedReadReceipt {
        objectName: variant.live ? "markedReadReceipt" : ""
        visible: !variant.canMarkRead && variant.markedCount > 0
        count: variant.markedCount
        step: variant.fit[0]
        onUndo: variant.undo()
    }
}
