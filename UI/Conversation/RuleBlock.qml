import QtQuick
import Brimlatch.Latch
import Brimlatch.Conversation

BlockBase {
    id: root

    implicitHeight: 9

    Rectangle {
        objectName: "rule"
        y: 4
        width: root.width
        height: 1
        color: Latch.line
    }
}
