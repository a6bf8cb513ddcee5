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
    // Builds one companion tile; it gets the choice (id, name) as
    // `modelData` and chooses through `pickers.chooseCompanion`.
    property Component companionTile
    readonly property bool showsList: pickers.payload === NotchPickers.List && pickers.hasOpenAnchor
    readonly property bool showsGrid: pickers.payload === NotchPickers.Companions && pickers.hasOpenAnchor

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
