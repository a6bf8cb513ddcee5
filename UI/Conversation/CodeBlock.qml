import QtQuick
import Brimlatch.Conversation

BlockBase {
    id: root

    implicitHeight: view.implicitHeight

    CodeBlockView {
        id: view

        width: root.width
        language: root.block.language
        code: root.block.code
        store: root.store
        stateKey: root.stateKey
    }
}
