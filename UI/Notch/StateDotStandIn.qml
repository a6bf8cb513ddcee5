import QtQuick
import Brimlatch.Latch

// A session's state until the card's state chip and the page header's state
// view arrive: a small dot.
Rectangle {
    implicitWidth: 8
    implicitHeight: 8
    radius: 4
    color: Latch.text3
}
