import QtQuick
import Brimlatch.Latch

// A quiet caption centred across the page: a session's start, a turn's time.
Item {
    id: root

    property alias text: caption.text
    property real topPadding: 6
    property real bottomPadding: 6

    implicitHeight: caption.implicitHeight + topPadding + bottomPadding

    LatchText {
        id: caption

        objectName: "caption"
        y: root.topPadding
        width: root.width
        textStyle: TextStyle.Footnote
        color: Latch.text3
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }
}
