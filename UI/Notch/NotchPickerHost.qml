import QtQuick
import Brimlatch.Latch
import Brimlatch.Pickers
import Brimlatch.Notch

// Draws the open picker's popup above everything of the area it covers,
// opening upwards from the pill that opened it, and only once that pill has
// said where it is. A press outside the popup closes it; a press on a pill is
// the pill's own (its popup closes, another's opens in its place).
Item {
    id: root

    // The shared picker state as this area sees it; the pills inside are
    // given it, and report their bounds to it.
    readonly property NotchPickers pickers: NotchPickers {
        host: root
    }
    property int columns: 3
    // The area is on screen to take clicks (its panel expanded). A popup of
    // the shared state drawn in a hidden area would take clicks unseen.
    property bool active: true
    // Builds one companion tile; it gets the choice (id, name) as
    // `modelData` and chooses through `pickers.chooseCompanion`.
    property Component companionTile
    // A companion tile was made: the host's owner hands it its pickers.
    signal companionTileAdded(Item tile)

    readonly property bool showsList: active && pickers.payload === NotchPickers.List && pickers.hasOpenAnchor
    readonly property bool showsGrid: active && pickers.payload === NotchPickers.Companions && pickers.hasOpenAnchor

    // Keeps a popup against the pill of the open popup as either moves.
    function place(popup: Item) {
        popup.x = Qt.binding(() => root.pickers.popupOrigin(root.pickers.openAnchor, Qt.size(popup.width, popup.height)).x);
        popup.y = Qt.binding(() => root.pickers.popupOrigin(root.pickers.openAnchor, Qt.size(popup.width, popup.height)).y);
    }

    MouseArea {
        objectName: "outside"
        anchors.fill: parent
        enabled: root.showsList || root.showsGrid
        onPressed: mouse => {
            if (root.pickers.isOverControl(mouse.x, mouse.y)) {
                mouse.accepted = false;
                return;
            }
            root.pickers.dismiss();
        }
    }

    // Dims what lies above the open popup's pill; clicks on it reach the
    // catcher below, which closes the popup. It keeps its height as it
    // fades out after the pill's place is forgotten.
    Rectangle {
        id: backdrop

        objectName: "pickerBackdrop"
        width: root.width
        color: LatchPalette.sheet
        opacity: root.showsList || root.showsGrid ? 0.72 : 0
        visible: opacity > 0

        Connections {
            function onOpenAnchorChanged() {
                if (root.pickers.hasOpenAnchor)
                    backdrop.height = Math.max(0, root.pickers.openAnchor.y - 4);
            }

            target: root.pickers
        }

        Behavior on opacity  {
            NumberAnimation {
                duration: 200
                easing.type: Easing.OutCubic
            }
        }
    }

    // A new popup for every opening: its hover and measurements start over.
    Repeater {
        model: root.showsList ? [root.pickers.opening] : []
        onItemAdded: (index, item) => {
            const popup = item as NotchPickerPopup;
            // Set once as the popup appears: the list measures itself against it.
            popup.maxHeight = root.pickers.listMaxHeight(root.pickers.openAnchor);
            popup.rows = Qt.binding(() => root.pickers.rows);
            root.place(popup);
            popup.choose.connect(row => root.pickers.chooseRow(row));
            popup.close.connect(() => root.pickers.dismiss());
        }

        delegate: NotchPickerPopup {
            objectName: "listPopup"

            // A press on the popup between its rows is the popup's own.
            MouseArea {
                z: -1
                anchors.fill: parent
            }
        }
    }

    Repeater {
        model: root.showsGrid ? [root.pickers.opening] : []
        onItemAdded: (index, item) => {
            const popup = item as CompanionGridPopup;
            popup.tileAdded.connect(tile => root.companionTileAdded(tile));
            popup.columns = Qt.binding(() => root.columns);
            popup.tile = Qt.binding(() => root.companionTile);
            popup.choices = Qt.binding(() => root.pickers.choices);
            root.place(popup);
            popup.close.connect(() => root.pickers.dismiss());
        }

        delegate: CompanionGridPopup {
            objectName: "gridPopup"

            MouseArea {
                z: -1
                anchors.fill: parent
            }
        }
    }
}
