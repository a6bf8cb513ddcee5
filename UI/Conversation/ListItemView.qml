import QtQuick
import Brimlatch.Latch
import Brimlatch.Conversation

// One list item: its marker (a number counted from the list's start, a
// bullet, or a task's box), its text and its nested blocks.
Row {
    id: root

    property var entry: ({})
    property int position
    property bool ordered
    property var start: 0
    property int textStyle: TextStyle.Prose
    property color textColour: Latch.text1
    property string linkFolder
    property PathLinkChecks checks: null
    property RowStateStore store: null
    property string stateKey
    readonly property bool task: root.entry.task === true
    readonly property string shown: root.task ? (root.entry.checked ? "checkmark.square" : "square") : root.ordered ? ProseBlocks.number(root.start, root.position) : "•"

    signal linkActivated(string link)

    spacing: 8

    Item {
        objectName: "listMarker"
        readonly property string shown: root.shown
        width: root.task ? box.width : root.ordered ? Math.max(16, number.implicitWidth) : 10
        height: number.implicitHeight

        LatchSymbol {
            id: box

            visible: root.task
            anchors.verticalCenter: parent.verticalCenter
            name: root.task ? root.shown : "square"
            size: 11
            weight: 600
            colour: root.entry.checked ? LatchPalette.green : Latch.text3
        }

        LatchText {
            id: number

            visible: !root.task
            x: root.ordered ? parent.width - width : (parent.width - width) / 2
            text: root.task ? "" : root.shown
            textStyle: root.textStyle
            color: Latch.text3
        }
    }

    Column {
        id: body

        width: root.width - x
        spacing: 4

        ProseTextView {
            objectName: "itemText"
            width: body.width
            text: root.entry.text || ""
            textStyle: root.textStyle
            color: root.textColour
            linkFolder: root.linkFolder
            checks: root.checks
            onLinkActivated: link => root.linkActivated(link)
        }

        Repeater {
            model: root.entry.children
            delegate: NestedBlockView {
            }
            onItemAdded: (index, item) => {
                const view = item as NestedBlockView;
                view.width = Qt.binding(() => body.width);
                view.block = Qt.binding(() => root.entry.children[index]);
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
}
