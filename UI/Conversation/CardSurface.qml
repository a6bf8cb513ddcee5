import QtQuick
import Brimlatch.Latch

// The raised card with a hairline border that plans, helpers and changed
// files sit on.
Rectangle {
    radius: 12
    color: Latch.raised
    border.color: Latch.line
    border.width: 1
}
