import QtQuick
import Brimlatch.Latch
import Brimlatch.Conversation

// A piece of agent prose: its markdown blocks stacked, 10 points apart.
// Clicked links go to the host's link action through linkActivated.
Column {
    id: root

    property string text
    property int textStyle: TextStyle.Prose
    property string linkFolder
    property PathLinkChecks checks: null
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
            view.linkFolder = Qt.binding(() => root.linkFolder);
            view.checks = Qt.binding(() => root.checks);
            view.linkActivated.connect(link => root.linkActivated(link));
        }
    }
}
