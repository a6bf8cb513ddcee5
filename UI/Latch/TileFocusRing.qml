import QtQuick
import Brimlatch.Latch

// The keyboard-focus ring of a picture tile, placed in the tile's picture
// behind its other children: the picture's rounded outline grown 8 points on
// every side, its corners grown with it, stroked 3 points wide inside that
// outline. The tile decides when it shows (its own focus, and focus moved by
// keyboard).
Rectangle {
    property real pictureRadius: 9

    objectName: "tileFocusRing"
    anchors.fill: parent
    anchors.margins: -8
    radius: pictureRadius + 8
    color: "transparent"
    border.width: 3
    border.color: FocusVisibility.indicator
}
