import QtQuick
import Brimlatch.Latch
import Brimlatch.Pickers
import Brimlatch.List
import Brimlatch.Notch

// The machine menu over a whole panel: while the panel is expanded and the
// shared picker state has the machine menu open, the panel below the filter
// bar's machine button dims and the menu's rows hang under the button, kept
// 8 points inside both edges. Clicks on the dimmed panel reach what lies
// beneath, which closes the menu as any press outside a picker does.
Item {
    id: root

    // The host's panel is expanded.
    property bool isOpen
    // The filter bar's machine button, as its bar last handed it over.
    property Item anchor: null
    // The shared picker state as this layer sees it.
    readonly property NotchPickers pickers: NotchPickers {
        host: root
    }
    readonly property bool shows: isOpen && pickers.openID === "machine" && pickers.hasOpenAnchor
    readonly property var geometry: FilterBarTexts.machineMenuGeometry(pickers.openAnchor, width, height, listWidth)
    property real listWidth: 0

    // The figure `key` of the menu's geometry.
    function place(key: string): real {
        return root.geometry[key];
    }

    NotchPickerAnchorKey {
        link: root.pickers
        pickerID: "machine"
        control: root.anchor
    }

    Rectangle {
        objectName: "machineScrim"
        y: root.place("scrimTop")
        width: root.width
        height: root.place("scrimHeight")
        color: LatchPalette.sheet
        opacity: root.shows ? 0.72 : 0
        visible: opacity > 0

        Behavior on opacity  {
            NumberAnimation {
                duration: 200
                easing.type: Easing.OutCubic
            }
        }
    }

    // A new popup for every opening: its measurements start over.
    Repeater {
        model: root.shows ? [root.pickers.opening] : []
        onItemAdded: (index, item) => {
            const popup = item as NotchPickerPopup;
            root.listWidth = 0;
            popup.x = Qt.binding(() => root.geometry.listX);
            popup.y = Qt.binding(() => root.geometry.listY);
            popup.widthChanged.connect(() => root.listWidth = popup.width);
            root.listWidth = popup.width;
            popup.maxHeight = Qt.binding(() => root.geometry.maxHeight);
            popup.rows = Qt.binding(() => root.pickers.rows);
            popup.choose.connect(row => root.pickers.chooseRow(row));
            popup.close.connect(() => root.pickers.dismiss());
        }

        delegate: NotchPickerPopup {
            objectName: "machinePopup"

            // A press on the popup between its rows is the popup's own.
            MouseArea {
                z: -1
                anchors.fill: parent
            }
        }
    }
}
