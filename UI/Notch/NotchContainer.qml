import QtQuick
import Brimlatch.Latch
import Brimlatch.List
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
    // Where the column is headed; the springs below carry it there.
    readonly property real columnWidth: isOpen ? containerModel.openWidth : (viewModel ? viewModel.collapsedWidth : 0)
    readonly property real sheetTarget: isOpen && viewModel ? viewModel.sheetHeight : 0
    readonly property var motionInputs: [viewModel ? viewModel.presentation : -1, columnWidth, sheetTarget, viewModel ? viewModel.sheetResponse : 0, containerModel.isConcealed]
    property int followedPresentation: -1
    // The first state is taken at once: the column does not grow in from nothing.
    property bool placed: false
    // The sheet still moves with the spring of a turn to open: the cards
    // built for the opening measure themselves during it and the sheet
    // takes their height in the same stride.
    property bool opening: false
    readonly property var swellInputs: [isPressed, reduceMotion, viewModel ? viewModel.presentation : 0, viewModel ? viewModel.showsAnnouncement : false, viewModel ? viewModel.isPointerOnBar : false]

    function applySwell() {
        // scaleX, scaleY, animated, response, damping (function-scoped: Qt 6.4
        // compiles no check of a block-scoped name)
        var target = containerModel.barTarget(root.isPressed, root.reduceMotion);
        if (!target[2] || !root.swellPlaced) {
            root.swellPlaced = true;
            swellX.jumpTo(target[0]);
            swellY.jumpTo(target[1]);
            return;
        }
        swellX.response = target[3];
        swellX.dampingFraction = target[4];
        swellY.response = target[3];
        swellY.dampingFraction = target[4];
        swellX.target = target[0];
        swellY.target = target[1];
    }

    // Moves a driver to a target with a spring [response, damping]: a
    // response of 0, the first placement and tests without motion jump.
    function springTo(driver: SpringDriver, target: real, spring: var) {
        if (driver.target === target && (driver.running || driver.value === target))
            return;
        if (!root.placed || !root.animates || spring[0] <= 0) {
            driver.jumpTo(target);
            return;
        }
        driver.response = spring[0];
        driver.dampingFraction = spring[1];
        driver.target = target;
    }

    // Called once per turn for every change of the presentation, the sheet's
    // height, the bar's width or the concealment, so that an opening that
    // also changes the height moves with the opening's spring.
    function follow() {
        const presentation = root.viewModel ? root.viewModel.presentation : NotchViewModelBridge.Collapsed;
        const turned = presentation !== root.followedPresentation;
        root.followedPresentation = presentation;
        const moving = containerModel.presentationSpring(root.reduceMotion);
        const open = containerModel.openSpring();
        const sheet = root.viewModel ? [root.viewModel.sheetResponse, root.viewModel.sheetDamping] : [0, 1];
        root.springTo(outlineSpring, root.isOpen ? 1 : 0, moving);
        root.springTo(widthSpring, root.columnWidth, turned ? moving : open);
        // A sheet made by this opening has no height yet: its first one
        // still moves with the opening.
        if (turned)
            root.opening = root.isOpen;
        else if (sheet[0] > 0 || (!sheetSpring.running && sheetSpring.target > 0))
            root.opening = false;
        root.springTo(sheetSpring, root.sheetTarget, turned || root.opening ? moving : sheet);
        root.springTo(concealSpring, containerModel.isConcealed ? 0 : 1, open);
        root.placed = root.viewModel !== null;
    }

    // The sheet, once: its panel is set as it is made, for it reads the
    // panel as it completes.
    function makeSheet() {
        if (sheet.status === Loader.Null)
            sheet.setSource(Qt.resolvedUrl("PanelSheet.qml"), {
                    "objectName": "sheet",
                    "panel": containerModel,
                    "shown": false
                });
    }

    function reportSheetHeight() {
        if (root.viewModel && sheet.item !== null)
            root.viewModel.reportSheetHeight(sheet.implicitHeight);
    }

    Latch.presence: presence
    onSwellInputsChanged: applySwell()
    onMotionInputsChanged: followTurn.restart()
    onIsOpenChanged: {
        if (root.isOpen)
            root.makeSheet();
    }
    Component.onCompleted: {
        if (root.isOpen)
            root.makeSheet();
        applySwell();
        follow();
    }

    // The panel's shared presence: where its cards and their parts were
    // laid out, for the card-to-page morph.
    PanelPresence {
        id: presence

        isExpanded: root.isExpanded
    }

    NotchContainerModel {
        id: containerModel

        objectName: "containerModel"
        viewModel: root.viewModel
    }

    // Several changes of one turn move the column once.
    Timer {
        id: followTurn

        interval: 0
        onTriggered: root.follow()
    }

    // A sheet made by an opening builds its cards on the next turn: built
    // while the sheet itself is still being made, every card lays out
    // again and again, for seconds at a time.
    Timer {
        id: sheetShow

        interval: 0
        onTriggered: {
            var made = sheet.item as PanelSheet;
            made.shown = Qt.binding(() => root.isOpen || sheetSpring.value > 0);
        }
    }

    Timer {
        id: sheetReport

        interval: 0
        onTriggered: root.reportSheetHeight()
    }

    SpringDriver {
        id: widthSpring

        objectName: "widthSpring"
    }

    SpringDriver {
        id: sheetSpring

        objectName: "sheetSpring"
    }

    // 0 collapsed, 1 open: the outline's radii and the shadow follow it.
    SpringDriver {
        id: outlineSpring

        objectName: "outlineSpring"
    }

    SpringDriver {
        id: concealSpring

        objectName: "concealSpring"
    }

    SpringDriver {
        id: swellX

        objectName: "swellX"
    }

    SpringDriver {
        id: swellY

        objectName: "swellY"
    }

    // Black at 0.55, 16 soft and 7 down under the open column; nothing
    // under the bar alone. It moves with the outline and fades with the column.
    NotchShadow {
        objectName: "shadow"
        x: column.x - spread
        y: column.y - spread
        width: column.width + 2 * spread
        height: column.height + 2 * spread
        opacity: column.opacity
        visible: shadowOpacity > 0
        topRadius: Math.max(0, 8 + 4 * outlineSpring.value)
        bottomRadius: Math.max(0, 12 + 18 * outlineSpring.value)
        shadowOpacity: Math.min(1, Math.max(0, 0.55 * outlineSpring.value))
        blurRadius: Math.max(0, 16 * outlineSpring.value)
        offsetY: 7
    }

    Item {
        id: column

        objectName: "column"
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.max(0, widthSpring.value)
        height: bar.height + sheetFrame.height
        opacity: Math.min(1, Math.max(0, concealSpring.value))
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

        // Takes clicks where the column is drawn, swell included.
        PanelRegion {
            objectName: "columnRegion"
            anchors.fill: parent
        }

        NotchShape {
            objectName: "outline"
            anchors.fill: parent
            colour: LatchPalette.sheet
            topRadius: Math.max(0, 8 + 4 * outlineSpring.value)
            bottomRadius: Math.max(0, 12 + 18 * outlineSpring.value)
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
                // Two distinct flags added are their union; Qt 6.4 compiles no "|".
                acceptedButtons: Qt.LeftButton + Qt.RightButton
                onClicked: mouse => {
                    if (mouse.button === Qt.RightButton)
                        menu.popup(press.mapToItem(root, mouse.x, mouse.y));
                    else
                        containerModel.click();
                }
            }
        }

        // The outline once more, drawn only into the texture that clips the
        // sheet, so that a page's square corners never show past the rounded
        // ones.
        NotchShape {
            id: sheetMaskShape

            anchors.fill: parent
            colour: "white"
            topRadius: Math.max(0, 8 + 4 * outlineSpring.value)
            bottomRadius: Math.max(0, 12 + 18 * outlineSpring.value)
            visible: sheetFrame.clipsToOutline
        }

        ShaderEffectSource {
            id: sheetMaskSource

            width: 0
            height: 0
            sourceItem: sheetMaskShape
            hideSource: true
            sourceRect: Qt.rect(0, bar.height, sheetFrame.width, sheetFrame.height)
        }

        Item {
            id: sheetFrame

            // Where shaders run the clip follows the outline; elsewhere it
            // stays the rectangle.
            readonly property bool clipsToOutline: height > 0 && GraphicsInfo.api !== GraphicsInfo.Software && GraphicsInfo.api !== GraphicsInfo.Unknown

            objectName: "sheetFrame"
            anchors.top: bar.bottom
            width: column.width
            height: Math.max(0, sheetSpring.value)
            clip: true
            layer.enabled: sheetFrame.clipsToOutline
            layer.effect: ShapeClipEffect {
                // Qt 6.4 neither sees nor compiles the file's ids inside a layer effect; they resolve at run time.
                mask: sheetMaskSource // qmllint disable unqualified compiler
            }

            // The content fades (and with normal motion grows) in from
            // above the sheet's top centre as the column opens.
            PanelContentReveal {
                anchors.horizontalCenter: parent.horizontalCenter
                width: containerModel.openWidth
                height: sheet.implicitHeight
                shown: root.isOpen
                anchor: Qt.point(0.5, -0.25)

                // Made on the panel's first opening and kept from then on:
                // a panel never opened holds none of the sheet's views, and
                // one opened again finds it as it was left.
                Loader {
                    id: sheet

                    objectName: "sheetLoader"
                    width: parent.width
                    onLoaded: {
                        var made = sheet.item as PanelSheet;
                        sheetShow.restart();
                        // Reported on a later turn: the report changes the
                        // model the sheet's own content is read from.
                        made.implicitHeightChanged.connect(() => sheetReport.restart());
                        sheetReport.restart();
                    }
                }
            }
        }

        // The machine menu under the filter bar's machine button.
        MachineMenuLayer {
            objectName: "machineMenuLayer"
            anchors.fill: parent
            isOpen: root.isExpanded
            anchor: bar.machineAnchor
        }

        // One element for assistive technology, a button that opens what
        // the halo announces.
        BarHaloSlot {
            id: haloSlot

            objectName: "haloSlot"
            Accessible.role: Accessible.Button
            Accessible.name: haloSlot.accessibleName
            Accessible.ignored: !haloSlot.showsHalo
            Accessible.onPressAction: {
                if (root.viewModel)
                    root.viewModel.openAnnouncement();
            }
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
        // Two distinct flags added are their union; Qt 6.4 compiles no "|".
        acceptedButtons: Qt.LeftButton + Qt.RightButton
        onPressed: menu.visible = false
    }

    // The bar's menu: snooze or stop snoozing, the settings, and while the
    // desktop shows no tray the tray menu's own choices.
    Rectangle {
        id: menu

        function popup(at: point) {
            containerModel.takeMenuItems();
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
        width: entries.widest + 10
        height: entries.implicitHeight + 10
        radius: 8
        color: LatchPalette.tile2
        border.color: Qt.rgba(1, 1, 1, 0.12)

        // Takes clicks while shown; a press elsewhere puts it away.
        PanelRegion {
            objectName: "barMenuRegion"
            anchors.fill: parent
            popup: true
            onDismissed: menu.visible = false
        }

        Column {
            id: entries

            // Function-scoped names: Qt 6.4 compiles no block-scoped ones in a loop.
            readonly property real widest: {
                var widest = 0;
                for (var index = 0; index < choices.count; ++index) {
                    // Asked twice: Qt 6.4 compiles a tested object held in
                    // a name into a wrong lookup.
                    if (choices.itemAt(index) !== null)
                        widest = Math.max(widest, choices.itemAt(index).implicitWidth);
                }
                return widest;
            }

            x: 5
            y: 5
            width: parent.width - 10
            spacing: 2

            Repeater {
                id: choices

                model: containerModel.menuRows
                onItemAdded: (index, item) => {
                    (item as BarMenuItem).triggered.connect(() => menu.choose(index));
                }

                delegate: BarMenuItem {
                    required property string name

                    required text
                    required enabled
                    required checked
                    required divider
                    objectName: name
                }
            }
        }
    }
}
