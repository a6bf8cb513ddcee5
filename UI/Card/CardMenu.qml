import QtQuick
import Brimlatch.Latch
import Brimlatch.Card

// A card's context menu, drawn inside the panel (which never takes the
// focus, so no menu window can open): open the conversation, jump, mark
// read, then hide or unhide. Its first two entries also stand in for the
// card's named accessibility actions. While shown it takes the panel's
// clicks; a press outside the panel or Escape closes it.
Item {
    id: root

    required property CardActionsModel actions

    signal dismissed

    implicitWidth: 268
    implicitHeight: items.implicitHeight + 8

    PanelRegion {
        anchors.fill: parent
        popup: true
        onDismissed: root.dismissed()
    }

    EscapeCloses {
        active: root.visible
        onClose: root.dismissed()
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Latch.raised
        border.width: 1
        border.color: Latch.line
    }

    Column {
        id: items

        x: 4
        y: 4

        Repeater {
            model: root.actions.menu
            onItemAdded: (index, item) => {
                const row = item as CardMenuRow;
                row.chosen.connect(() => {
                        const entry = root.actions.menu[index];
                        root.dismissed();
                        root.actions.run(entry.action, entry.path, Latch.presence);
                    });
            }

            delegate: CardMenuRow {
                required property var modelData

                title: modelData.label
                divider: modelData.action === "divider"
            }
        }
    }
}
