import QtQuick
import Brimlatch.Latch

// A grey capsule button.
LatchButton {
    kind: LatchButtonStyle.Secondary
}
