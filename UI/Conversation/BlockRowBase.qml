import QtQuick
import Brimlatch.Conversation

// What every conversation row takes from the view that holds it: its block's
// row, the page's unfolded set and row store, and the session's folder and
// transcript.
Item {
    property var block: ({})
    property UnfoldedSet unfolded: null
    property RowStateStore store: null
    property string cwd
    property string transcriptPath
    readonly property string blockId: block.id || ""
    readonly property color neutral: "#98989d"

    function isOpen(id: string): bool {
        return unfolded !== null && unfolded.revision >= 0 && unfolded.contains(id);
    }

    function toggle(id: string) {
        if (unfolded !== null)
            unfolded.toggle(id);
    }
}
