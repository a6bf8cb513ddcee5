import QtQuick
import Brimlatch.Edge
import Brimlatch.Latch

// The edge strip's context menu, drawn inside the panel (which never takes
// the focus, so no menu window can open): snooze, move to the other edge,
// the compact strip and the position lock, back to the notch, the settings.
Item {
    id: root

    // The screen's edge strip.
    property EdgeStripSource strip

    signal dismissed

    implicitWidth: 228
    implicitHeight: items.implicitHeight + 8

    // Takes clicks while shown; a press outside the panel closes it.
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
            model: root.strip.menuRows
            onItemAdded: (index, item) => {
                const row = item as EdgeStripMenuRow;
                row.chosen.connect(() => {
                        root.strip.perform(row.action);
                        root.dismissed();
                    });
            }

            delegate: EdgeStripMenuRow {
                required property bool isEnabled

                required title
                required action
                required isToggle
                required isOn
                enabled: isEnabled
            }
        }
    }
}
