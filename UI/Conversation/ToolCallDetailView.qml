import QtQuick
import Brimlatch.Latch
import Brimlatch.Conversation

// What an unfolded tool call shows: its command and output, its diff, the
// file it wrote, or its parameters as a grid.
Item {
    id: root

    property var call: ({})
    // Keeps, by the call's row, whether long code shows in full and whether
    // its copy button says "Copied", for as long as the page is open.
    property RowStateStore store: null

    implicitHeight: loader.implicitHeight

    Loader {
        id: loader

        width: root.width
        sourceComponent: root.call.detailKind === "code" ? code : root.call.detailKind === "parameters" ? parameters : null
        onLoaded: {
            if (root.call.detailKind === "code") {
                const view = loader.item as CodeBlockView;
                view.width = Qt.binding(() => root.width);
                view.language = Qt.binding(() => root.call.language);
                view.code = Qt.binding(() => root.call.code);
                view.layout.store = Qt.binding(() => root.store);
                view.layout.stateKey = Qt.binding(() => root.call.id || "");
            } else {
                const grid = loader.item as ParameterGrid;
                grid.width = Qt.binding(() => root.width);
                grid.parameters = Qt.binding(() => root.call.parameters);
            }
        }
    }

    Component {
        id: code

        CodeBlockView {
            objectName: "detailCode"
        }
    }

    Component {
        id: parameters

        ParameterGrid {
        }
    }
}
