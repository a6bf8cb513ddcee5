import QtQuick
import Brimlatch.Latch

// A button without a fill until hovered; with `showsLabel` false and an icon
// it shows the icon alone.
LatchButton {
    kind: LatchButtonStyle.Quiet
}
