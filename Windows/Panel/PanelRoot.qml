import QtQuick
import Brimlatch.Latch
import Brimlatch.Windows

// The root of a screen's panel window. For now it draws the collapsed bar:
// a dark rounded shape at the top centre, as wide as the view model's
// collapsed width and as tall as the screen's bar.
Item {
    id: root

    required property NotchViewModelBridge viewModel

    Rectangle {
        id: bar

        objectName: "collapsedBar"
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.viewModel.collapsedWidth
        height: root.viewModel.barHeight
        radius: height / 2
        color: LatchPalette.sheet
    }
}
