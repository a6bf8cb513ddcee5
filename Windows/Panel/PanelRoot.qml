import QtQuick
import Brimlatch.Latch
import Brimlatch.Notch

// The root of a screen's panel window: the notch column hanging from the top
// edge in notch mode. An edge panel shows the collapsed bar's shape until
// its own container takes this place.
Item {
    id: root

    required property NotchViewModelBridge viewModel

    NotchContainer {
        anchors.fill: parent
        visible: !root.viewModel.isEdge
        viewModel: root.viewModel.isEdge ? null : root.viewModel
    }

    Rectangle {
        objectName: "edgeBar"
        visible: root.viewModel.isEdge
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.viewModel.collapsedWidth
        height: root.viewModel.barHeight
        radius: height / 2
        color: LatchPalette.sheet
    }
}
