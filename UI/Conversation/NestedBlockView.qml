import QtQuick
import Brimlatch.Latch
import Brimlatch.Conversation

// A block view inside a list item or a quote. Loaded by its file name: a
// view may not hold its own type directly.
Loader {
    id: root

    property var block: ({})
    property int textStyle: TextStyle.Prose
    property color textColour: Latch.text1
    property string linkFolder
    property PathLinkChecks checks: null
    property RowStateStore store: null
    property string stateKey

    signal linkActivated(string link)

    source: Qt.resolvedUrl("MarkdownBlockView.qml")

    Binding {
        target: root.item
        property: "block"
        value: root.block
        when: root.status === Loader.Ready
    }

    Binding {
        target: root.item
        property: "textStyle"
        value: root.textStyle
        when: root.status === Loader.Ready
    }

    Binding {
        target: root.item
        property: "textColour"
        value: root.textColour
        when: root.status === Loader.Ready
    }

    Binding {
        target: root.item
        property: "linkFolder"
        value: root.linkFolder
        when: root.status === Loader.Ready
    }

    Binding {
        target: root.item
        property: "checks"
        value: root.checks
        when: root.status === Loader.Ready
    }

    Binding {
        target: root.item
        property: "store"
        value: root.store
        when: root.status === Loader.Ready
    }

    Binding {
        target: root.item
        property: "stateKey"
        value: root.stateKey
        when: root.status === Loader.Ready
    }

    Connections {
        function onLinkActivated(link) {
            root.linkActivated(link);
        }

        target: root.item
        ignoreUnknownSignals: true
    }
}
