import QtQuick
import Brimlatch.Latch
import Brimlatch.Conversation

// One helper's row in the helpers card, after a hairline unless it is the
// first.
Column {
    id: entry

    required property var modelData
    required property int index
    property UnfoldedSet unfolded: null
    property RowStateStore store: null
    property string transcriptPath

    Rectangle {
        visible: entry.index > 0
        width: entry.width
        height: visible ? 1 : 0
        color: Latch.line
    }

    HelperRow {
        width: entry.width
        helper: entry.modelData
        isOpen: entry.unfolded !== null && entry.unfolded.revision >= 0 && entry.unfolded.contains(entry.modelData.rowId)
        store: entry.store
        transcriptPath: entry.transcriptPath
        onToggled: {
            if (entry.unfolded)
                entry.unfolded.toggle(entry.modelData.rowId);
        }
    }
}
