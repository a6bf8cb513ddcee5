import QtQuick
import Brimlatch.Latch
import Brimlatch.Requests

// The parameters of a tool call the system does not know: each key, one
// line at its natural width in a column as wide as the widest key, beside
// its value shortened in its middle past two lines.
Column {
    id: root

    // Maps of first (the key) and second (the value).
    property var rows: []
    property real keyWidth: 0

    spacing: 3

    Repeater {
        model: root.rows
        onItemAdded: (index, item) => {
            const row = item as ParameterRow;
            row.width = Qt.binding(() => root.width);
            const entry = root.rows[index];
            row.key = entry.first;
            row.value = entry.second;
            row.keyWidth = Qt.binding(() => root.keyWidth);
            root.keyWidth = Math.max(root.keyWidth, row.keyNeeds);
        }

        delegate: ParameterRow {
        }
    }
}
