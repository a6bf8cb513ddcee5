import QtQuick
import Brimlatch.Latch
import Brimlatch.Notch

// The root of a notch-mode panel: one column hanging from the screen's top
// edge, the collapsed bar on top and the panel sheet under it (0 high while
// collapsed), in the notch outline, with the bar's click, press swell and
// menu, and the halo that plays announcements over the bar.
Item {
    id: root

    property NotchViewModelBridge viewModel
    // Size and outline changes move with their springs; tests switch them off.
    property bool animates: true
    readonly property bool reduceMotion: LatchSettings.reduceMotion
    readonly property bool isOpen: viewModel !== null && viewModel.presentation !== NotchViewModelBridge.Collapsed
    readonly property bool isExpanded: viewModel !== null && viewModel.presentation === NotchViewModelBridge.Expanded
    readonly property alias isPressed: press.pressed
    // The first target is taken at once: the bar does not grow in from nothing.
    property bool swellPlaced: false
    readonly property var swellInputs: [isPressed, reduceMotion, viewModel ? viewModel.presentation : 0, viewModel ? viewModel.showsAnnouncement : false, viewModel ? viewModel.isPointerOnBar : false]

    function applySwell() {
        // scaleX, scaleY, animated, response, damping
        const target = containerModel.barTarget(root.isPressed, root.reduceMotion);
        if (!target[2] || !root.swellPlaced) {
            root.swellPlaced = true;
            swellX.jumpTo(target[0]);
            swellY.jumpTo(target[1]);
            return;
        }
        for (const driver of [swellX, swellY]) {
            driver.response = target[3];
            driver.dampingFraction = target[4];
        }
        swellX.target = target[0];
        swellY.target = target[1];
    }

    function reportSheetHeight() {
        if (root.viewModel)
            root.viewModel.reportSheetHeight(sheet.implicitHeight);
    }

    onSwellInputsChanged: applySwell()
    Component.onCompleted: applySwell()

    NotchContainerModel {
        id: containerModel

        objectName: "containerModel"
        viewModel: root.viewModel
    }

    Timer {
        id: sheetReport

        interval: 0
        onTriggered: root.reportSheetHeight()
    }

    SpringDriver {
        id: swellX

        objectName: "swellX"
    }

    SpringDriver {
        id: swellY

        objectName: "swellY"
    }

    Item {
        id: column

        objectName: "column"
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.isOpen ? containerModel.openWidth : (root.viewModel ? root.viewModel.collapsedWidth : 0)
        height: bar.height + sheetFrame.height
        opacity: containerModel.isConcealed ? 0 : 1
        enabled: !containerModel.isConcealed
        onHeightChanged: {
            if (root.viewModel)
                root.viewModel.reportContentHeight(height);
        }

        transform: Scale {
            origin.x: column.width / 2
            origin.y: 0
            xScale: swellX.value
            yScale: swellY.value
        }

        Behavior on width  {
            enabled: root.animates

            NumberAnimation {
                duration: root.reduceMotion ? 150 : 320
                easing.type: Easing.OutCubic
            }
        }

        Behavior on opacity  {
            enabled: root.animates

            NumberAnimation {
                duration: 300
            }
        }

        NotchShape {
            objectName: "outline"
            anchors.fill: parent
            colour: LatchPalette.sheet
            topRadius: root.isOpen ? 12 : 8
            bottomRadius: root.isOpen ? 30 : 12
        }

        CollapsedBar {
            id: bar

            objectName: "collapsedBar"
            width: column.width
            panel: containerModel
            isOpen: root.isOpen
            opacity: containerModel.hidesMarks ? 0 : 1
            onBack: containerModel.closeConversation()

            MouseArea {
                id: press

                objectName: "barPress"
                anchors.fill: parent
                z: -1
                enabled: !root.isOpen
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onClicked: mouse => {
                    if (mouse.button === Qt.RightButton)
                        menu.popup(press.mapToItem(root, mouse.x, mouse.y));
                    else
                        containerModel.click();
                }
            }
        }

        Item {
            id: sheetFrame

            objectName: "sheetFrame"
            anchors.top: bar.bottom
            width: column.width
            height: root.isOpen && root.viewModel ? root.viewModel.sheetHeight : 0
            clip: true

            PanelSheet {
                id: sheet

                objectName: "sheet"
                anchors.horizontalCenter: parent.horizontalCenter
                width: containerModel.openWidth
                panel: containerModel
                // Reported on a later turn: the report changes the model the
                // sheet's own content is read from.
                onImplicitHeightChanged: sheetReport.restart()
                Component.onCompleted: sheetReport.restart()
            }
        }

        BarHaloSlot {
            objectName: "haloSlot"
            anchors.top: parent.top
            width: column.width
            height: haloHeight
            viewModel: root.viewModel
            reduceMotion: root.reduceMotion
        }
    }

    // Clicks anywhere else close the menu.
    MouseArea {
        anchors.fill: parent
        visible: menu.visible
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: menu.visible = false
    }

    // The bar's menu: snooze or stop snoozing, and the settings.
    Rectangle {
        id: menu

        property var items: []

        function popup(at: point) {
            menu.items = containerModel.menuItems();
            menu.x = Math.min(at.x, root.width - menu.width);
            menu.y = at.y;
            menu.visible = true;
        }

        function choose(index: int) {
            menu.visible = false;
            containerModel.chooseMenuItem(index);
        }

        objectName: "barMenu"
        visible: false
        width: Math.max(snoozeItem.implicitWidth, settingsItem.implicitWidth) + 10
        height: entries.implicitHeight + 10
        radius: 8
        color: LatchPalette.tile2
        border.color: Qt.rgba(1, 1, 1, 0.12)

        Column {
            id: entries

            x: 5
            y: 5
            width: parent.width - 10
            spacing: 2

            BarMenuItem {
                id: snoozeItem

                objectName: "snoozeItem"
                text: menu.items.length > 0 ? menu.items[0] : ""
                onTriggered: menu.choose(0)
            }

            Rectangle {
                width: parent.width
                height: 1
                color: Qt.rgba(1, 1, 1, 0.12)
            }

            BarMenuItem {
                id: settingsItem

                objectName: "settingsItem"
                text: menu.items.length > 2 ? menu.items[2] : ""
                onTriggered: menu.choose(2)
            }
        }
    }
}
