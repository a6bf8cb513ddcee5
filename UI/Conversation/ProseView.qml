import QtQuick
import Brimlatch.Latch
import Brimlatch.Conversation

// A piece of agent prose: its markdown blocks stacked, 10 points apart.
// Clicked links go to the host's link action through linkActivated.
Column {
    id: root

    property string text
    property int textStyle: TextStyle.Prose
    property color textColour: Latch.text1
    property string linkFolder
    property PathLinkChecks checks: null
    // Where the page keeps what the code blocks show, under this key and each
    // block's position; empty outside a page.
    property RowStateStore store: null
    property string stateKey
    readonly property var blocks: ProseBlocks.blocks(root.text)

    signal linkActivated(string link)

    spacing: 10

    Repeater {
        model: root.blocks
        delegate: MarkdownBlockView {
        }
        onItemAdded: (index, item) => {
            const view = item as MarkdownBlockView;
            view.width = Qt.binding(() => root.width);
            view.block = Qt.binding(() => root.blocks[index]);
            view.textStyle = Qt.binding(() => root.textStyle);
            view.textColour = Qt.binding(() => root.textColour);
            view.linkFolder = Qt.binding(() => root.linkFolder);
            view.checks = Qt.binding(() => root.checks);
            view.store = Qt.binding(() => root.store);
            view.stateKey = Qt.binding(() => root.stateKey.length > 0 ? root.stateKey + "/" + index : "");
            view.linkActivated.connect(link => root.linkActivated(link));
        }
    }
}
