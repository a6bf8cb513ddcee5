import QtQuick
import Brimlatch.Conversation

// A list: one row per item, 4 points apart.
BlockBase {
    id: root

    implicitHeight: column.implicitHeight

    Column {
        id: column

        width: root.width
        spacing: 4

        Repeater {
            model: root.block.items
            delegate: ListItemView {
            }
            onItemAdded: (index, item) => {
                const row = item as ListItemView;
                row.width = Qt.binding(() => column.width);
                row.entry = Qt.binding(() => root.block.items[index]);
                row.position = index;
                row.ordered = Qt.binding(() => root.block.ordered);
                row.start = Qt.binding(() => root.block.start);
                row.textStyle = Qt.binding(() => root.textStyle);
                row.textColour = Qt.binding(() => root.textColour);
                row.linkFolder = Qt.binding(() => root.linkFolder);
                row.checks = Qt.binding(() => root.checks);
                row.store = Qt.binding(() => root.store);
                row.stateKey = Qt.binding(() => root.stateKey.length > 0 ? root.stateKey + "/" + index : "");
                row.linkActivated.connect(link => root.linkActivated(link));
            }
        }
    }
}
