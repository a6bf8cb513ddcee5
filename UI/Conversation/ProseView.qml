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

        // Each view takes what it shows as it is made, so its text is laid
        // out once. The delegate is a component of this view: the
        // linter (Qt 6.4) does not bind it to it, it resolves at run time.
        // qmllint disable unqualified
        delegate: MarkdownBlockView {
            required property var modelData
            required property int index

            width: root.width
            block: modelData
            textStyle: root.textStyle
            textColour: root.textColour
            linkFolder: root.linkFolder
            checks: root.checks
            store: root.store
            stateKey: root.stateKey.length > 0 ? root.stateKey + "/" + index : ""
            onLinkActivated: link => root.linkActivated(link)
        }
        // qmllint enable unqualified
    }
}
