import QtQuick
import Brimlatch.Edge
import Brimlatch.Notch

// The root of a screen's panel window: the notch column hanging from the top
// edge in notch mode, the edge container with its strip in edge mode.
Item {
    id: root

    required property NotchViewModelBridge viewModel
    // The edge panel's strip; null in notch mode.
    required property EdgeStripSource strip

    NotchContainer {
        anchors.fill: parent
        visible: !root.viewModel.isEdge
        viewModel: root.viewModel.isEdge ? null : root.viewModel
    }

    // Built once with its strip: every binding of the edge views reads it.
    Loader {
        id: edge

        objectName: "edge"
        anchors.fill: parent
        Component.onCompleted: {
            if (root.viewModel.isEdge && root.strip !== null)
                edge.setSource("EdgePanel.qml", {
                        "viewModel": root.viewModel,
                        "strip": root.strip
                    });
        }
    }
}
