import QtQuick
import Brimlatch.Conversation

// A session's start or a turn's time, centred; the block view pads it.
BlockRowBase {
    id: root

    implicitHeight: caption.implicitHeight

    CenteredCaption {
        id: caption

        width: root.width
        topPadding: 0
        bottomPadding: 0
        text: root.block.text || ""
    }
}
