import QtQuick
import Brimlatch.Latch
import Brimlatch.Conversation

// The helpers a turn started, one row each on a card, hairlines between.
Item {
    id: root

    property var card: ({})
    property UnfoldedSet unfolded: null
    property RowStateStore store: null
    property string transcriptPath

    implicitHeight: rows.height

    CardSurface {
        anchors.fill: parent
    }

    Column {
        id: rows

        width: root.width

        Repeater {
            model: root.card.helpers

            delegate: HelperEntry {
            }
            onItemAdded: (index, item) => {
                const entry = item as HelperEntry;
                entry.width = Qt.binding(() => rows.width);
                entry.unfolded = Qt.binding(() => root.unfolded);
                entry.store = Qt.binding(() => root.store);
                entry.transcriptPath = Qt.binding(() => root.transcriptPath);
            }
        }
    }
}
