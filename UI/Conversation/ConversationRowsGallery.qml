import QtQuick
import Brimlatch.Latch
import Brimlatch.Conversation

// A test page of conversation rows: the given rows stacked on the panel's
// sheet as the page stacks them, with one unfolded set and one row store.
Rectangle {
    id: root

    property var rows: []
    property string cwd
    property string transcriptPath
    readonly property alias unfolded: unfoldedSet
    readonly property alias store: rowStore
    readonly property alias stack: stack

    width: 620
    height: stack.height + 32
    color: LatchPalette.sheet

    UnfoldedSet {
        id: unfoldedSet
    }

    RowStateStore {
        id: rowStore
    }

    Column {
        id: stack

        x: 16
        y: 16
        width: root.width - 32
        spacing: 12

        Repeater {
            model: root.rows

            delegate: ConversationBlockView {
                required property var modelData

                objectName: "blockView"
                block: modelData
            }
            onItemAdded: (index, item) => {
                const view = item as ConversationBlockView;
                view.width = Qt.binding(() => stack.width);
                view.unfolded = unfoldedSet;
                view.store = rowStore;
                view.cwd = Qt.binding(() => root.cwd);
                view.transcriptPath = Qt.binding(() => root.transcriptPath);
            }
        }
    }
}
