import QtQuick
import Brimlatch.Latch
import Brimlatch.Conversation

// A quote: a bar in lineStrong beside its blocks, whose text defaults to text2.
BlockBase {
    id: root

    implicitHeight: quoted.implicitHeight

    Rectangle {
        objectName: "quoteBar"
        width: 2
        height: quoted.implicitHeight
        color: Latch.lineStrong
    }

    Column {
        id: quoted

        x: 12
        width: root.width - 12
        spacing: 8

        Repeater {
            model: root.block.blocks
            delegate: NestedBlockView {
            }
            onItemAdded: (index, item) => {
                const view = item as NestedBlockView;
                view.width = Qt.binding(() => quoted.width);
                view.block = Qt.binding(() => root.block.blocks[index]);
                view.textStyle = Qt.binding(() => root.textStyle);
                view.textColour = Qt.binding(() => Latch.text2);
                view.linkFolder = Qt.binding(() => root.linkFolder);
                view.checks = Qt.binding(() => root.checks);
                view.store = Qt.binding(() => root.store);
                view.stateKey = Qt.binding(() => root.stateKey.length > 0 ? root.stateKey + "/" + index : "");
                view.linkActivated.connect(link => root.linkActivated(link));
            }
        }
    }
}
