import QtQuick
import Brimlatch.Latch
import Brimlatch.Card

// The collapsed bar's working ring: a faint circle under the sweeping arc,
// which stands still at twelve o'clock under Reduce Motion.
Item {
    implicitWidth: 14
    implicitHeight: 14
    width: 14
    height: 14
    Accessible.role: Accessible.Indicator
    Accessible.name: "Working"

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.width: 2.2
        border.color: Qt.rgba(LatchPalette.azure.r, LatchPalette.azure.g, LatchPalette.azure.b, 0.25)
    }

    WorkingSweep {
        objectName: "barSweep"
        anchors.fill: parent
        colour: LatchPalette.azure
        lineWidth: 2.2
    }
}
