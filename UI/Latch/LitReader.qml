import QtQuick
import Brimlatch.Latch

// Hands the lit tile in force to content that must choose different content,
// not only different inks, on a lit tile: `lit` is null on the dark panel,
// otherwise an object with `fill` and `ink`.
Item {
    readonly property var lit: Latch.isLit ? {
        "fill": Latch.litFill,
        "ink": Latch.litInk
    } : null

    implicitWidth: childrenRect.width
    implicitHeight: childrenRect.height
}
