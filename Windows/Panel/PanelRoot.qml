import QtQuick
import Brimlatch.Latch
import Brimlatch.Notch

// The root of a screen's panel window: the notch column hanging from the top
// edge in notch mode, the edge container with its strip in edge mode.
Item {
    id: root

    required property NotchViewModelBridge viewModel
    // The edge panel's EdgeStripModel; null in notch mode.
    required property var strip

    NotchContainer {
        anchors.fill: parent
        visible: !root.viewModel.isEdge
        viewModel: root.viewModel.isEdge ? null : root.viewModel
    }

    Loader {
        objectName: "edge"
        anchors.fill: parent
        active: root.viewModel.isEdge && root.strip !== null

        sourceComponent: EdgeContainer {
            objectName: "edgeContainer"
            strip: root.strip

            EdgeOpenContent {
                anchors.fill: parent
                viewModel: root.viewModel
                strip: root.strip
            }
        }
    }
}
