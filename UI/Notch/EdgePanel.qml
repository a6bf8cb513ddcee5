import QtQuick
import Brimlatch.Latch
import Brimlatch.Companions
import Brimlatch.Edge
import Brimlatch.Notch

// An edge-mode panel's view: the edge container with its strip, holding what
// the panel shows while peeking or open.
EdgeContainer {
    id: root

    required property NotchViewModelBridge viewModel

    objectName: "edgeContainer"
    stripCompanion: Component {
        EdgeCompanion {
        }
    }
    stripCompanionDirector: root.viewModel.companionDirector
    Latch.presence: presence

    // The panel's shared presence: where its cards and their parts were
    // laid out, for the card-to-page morph.
    PanelPresence {
        id: presence

        isExpanded: root.viewModel.presentation === NotchViewModelBridge.Expanded
    }

    EdgeOpenContent {
        anchors.fill: parent
        viewModel: root.viewModel
        strip: root.strip
    }
}
