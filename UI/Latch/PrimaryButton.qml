import QtQuick
import Brimlatch.Latch

// The one action a card asks for, filled with a signal colour. It has no
// enabled switch of its own: an enclosing disabled item disables it.
LatchButton {
    kind: LatchButtonStyle.Primary
}
