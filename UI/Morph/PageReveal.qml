import QtQuick
import Brimlatch.Latch

// A secondary element of the conversation page's header: shown while the
// page is revealed, and faded out and lowered by `rise` until then, so that
// it appears once the travelling parts have landed. It takes the size of its
// content; `duration` is how the latest change of the reveal animates.
Item {
    id: root

    property real rise: 0
    property int duration: 0
    readonly property bool revealed: Latch.pageRevealed

    implicitWidth: childrenRect.width
    implicitHeight: childrenRect.height
    opacity: revealed ? 1 : 0

    transform: Translate {
        objectName: "pageRevealOffset"
        y: root.revealed ? 0 : root.rise

        Behavior on y  {
            NumberAnimation {
                duration: root.duration
                easing.type: root.revealed ? LatchMotion.revealEasing : LatchMotion.concealEasing
            }
        }
    }

    Behavior on opacity  {
        NumberAnimation {
            duration: root.duration
            easing.type: root.revealed ? LatchMotion.revealEasing : LatchMotion.concealEasing
        }
    }
}
