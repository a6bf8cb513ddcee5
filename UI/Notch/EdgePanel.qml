import QtQuick
import Brimlatch.Latch
import Brimlatch.Notch

// An edge-mode panel's view: the edge container with its strip, holding what
// the panel shows while peeking or open.
EdgeContainer {
    id: root

    required property NotchViewModelBridge viewModel

    objectName: "edgeContainer"

    EdgeOpenContent {
        anchors.fill: parent
        viewModel: root.viewModel
        strip: root.strip
    }
}
