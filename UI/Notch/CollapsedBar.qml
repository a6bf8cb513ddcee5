import QtQuick
import Brimlatch.Latch
import Brimlatch.Card
import Brimlatch.Companions
import Brimlatch.List
import Brimlatch.Notch

// The bar around the camera housing: while collapsed the left wing shows one
// mark per agent (with its waiting badge) and the working ring, the right
// wing the snooze moon and the companion; while open the left wing holds the
// conversation's back button or the session filter.
Item {
    id: root

    required property NotchContainerModel panel
    property bool isOpen: false
    // The filter bar's machine button, once it has opened the machine menu:
    // the panel's machine menu hangs under it.
    property Item machineAnchor: null

    // Whether the scene graph runs shaders (not Qt Quick's software
    // renderer): only then do the arriving contents blur.
    readonly property bool shadersRun: GraphicsInfo.api !== GraphicsInfo.Software && GraphicsInfo.api !== GraphicsInfo.Unknown

    signal back

    height: panel.barHeight

    // The left wing shows one of three contents; each comes and goes with
    // the bar swap.
    BarSwapDriver {
        id: marksSwap

        objectName: "marksSwap"
        present: !root.isOpen && !root.panel.introIsRunning
        reduceMotion: LatchSettings.reduceMotion
    }

    BarSwapDriver {
        id: backSwap

        objectName: "backSwap"
        present: root.isOpen && root.panel.showsConversation
        reduceMotion: LatchSettings.reduceMotion
    }

    BarSwapDriver {
        id: filterSwap

        objectName: "filterSwap"
        present: root.isOpen && !root.panel.showsConversation && root.panel.showsSessionFilter
        reduceMotion: LatchSettings.reduceMotion
    }

    Row {
        id: marks

        objectName: "marksRow"
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 9
        visible: marksSwap.mounted
        opacity: marksSwap.opacity
        layer.enabled: root.shadersRun && marksSwap.blur > 0.05
        layer.sourceRect: Qt.rect(-8, -8, marks.width + 16, marks.height + 16)
        layer.effect: BlurEffect {
            // Qt 6.4 neither sees nor compiles the file's ids inside a layer effect; they resolve at run time.
            radius: marksSwap.blur // qmllint disable unqualified compiler
        }

        // Grows from its leading edge.
        transform: Scale {
            origin.y: marks.height / 2
            xScale: marksSwap.scale
            yScale: marksSwap.scale
        }

        Repeater {
            model: root.panel.marks

            delegate: Row {
                id: group

                required property string brand
                required property int waitingCount
                required property int waitingKind
                required property real badgeWidth
                required property real size

                spacing: 5

                AgentIcon {
                    objectName: "mark"
                    anchors.verticalCenter: parent.verticalCenter
                    width: group.size
                    height: group.size
                    brand: group.brand
                }

                WaitingCount {
                    objectName: "waitingBadge"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: group.waitingKind >= 0 && group.waitingCount >= 1
                    width: group.badgeWidth
                    count: group.waitingCount
                    kind: Math.max(0, group.waitingKind)
                }
            }
        }

        BarWorkingRing {
            objectName: "workingRing"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.panel.showsWorkingRing
        }
    }

    ConversationBackButton {
        id: back

        objectName: "backButton"
        anchors.left: parent.left
        anchors.leftMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        visible: backSwap.mounted
        enabled: backSwap.present
        opacity: backSwap.opacity
        layer.enabled: root.shadersRun && backSwap.blur > 0.05
        layer.sourceRect: Qt.rect(-8, -8, back.width + 16, back.height + 16)
        layer.effect: BlurEffect {
            // Qt 6.4 neither sees nor compiles the file's ids inside a layer effect; they resolve at run time.
            radius: backSwap.blur // qmllint disable unqualified compiler
        }
        count: root.panel.displayCount
        onActivated: root.back()

        transform: Scale {
            origin.y: back.height / 2
            xScale: backSwap.scale
            yScale: backSwap.scale
        }
    }

    SessionFilterBar {
        id: filter

        objectName: "filterBar"
        anchors.left: parent.left
        anchors.leftMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        // The left wing, up to the camera housing.
        width: Math.max(0, (root.width - root.panel.gapWidth) / 2 - 24 - 8)
        visible: filterSwap.mounted
        enabled: filterSwap.present
        opacity: filterSwap.opacity
        layer.enabled: root.shadersRun && filterSwap.blur > 0.05
        layer.sourceRect: Qt.rect(-8, -8, filter.width + 16, filter.height + 16)
        layer.effect: BlurEffect {
            // Qt 6.4 neither sees nor compiles the file's ids inside a layer effect; they resolve at run time.
            radius: filterSwap.blur // qmllint disable unqualified compiler
        }
        transform: Scale {
            origin.y: filter.height / 2
            xScale: filterSwap.scale
            yScale: filterSwap.scale
        }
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

        CharacterLayer {
            objectName: "companion"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.panel.showsCompanion
            director: root.panel.viewModel ? root.panel.viewModel.companionDirector : null
            box: root.panel.barHeight
        }
    }
}
