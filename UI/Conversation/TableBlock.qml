import QtQuick
import Brimlatch.Conversation

BlockBase {
    id: root

    implicitHeight: view.implicitHeight

    TableBlockView {
        id: view

        width: root.width
        header: root.block.header
        rows: root.block.rows
    }
}
