import QtQuick
import Brimlatch.Latch

// The options of a question as a tool call offers them: each numbered from
// 1, its label, and its detail under it when it has one.
Column {
    id: root

    // Maps of first (the number), second (the label) and third (the detail).
    property var rows: []

    spacing: 4

    Repeater {
        model: root.rows
        onItemAdded: (index, item) => {
            const row = item as OptionRow;
            row.width = Qt.binding(() => root.width);
            const entry = root.rows[index];
            row.number = entry.first;
            row.label = entry.second;
            row.detail = entry.third;
        }

        delegate: OptionRow {
        }
    }
}
