import QtQuick
import Brimlatch.Latch
import Brimlatch.Conversation

// The agent's thinking: a fold line that opens onto the text, or, without
// text, the quiet label alone that nothing can open.
Column {
    id: root

    property string label
    property string text
    property bool hasText: false
    property bool isExpanded: false
    // Where the page keeps what code in the thinking shows, and under what.
    property RowStateStore store: null
    property string stateKey

    signal toggled

    spacing: 8

    FoldLine {
        objectName: "thinkingFold"
        visible: root.hasText
        width: root.width
        height: visible ? implicitHeight : 0
        text: root.label
        isOpen: root.isExpanded
        onActivated: root.toggled()
    }

    LatchText {
        objectName: "thinkingLabel"
        visible: !root.hasText
        text: root.label
        textStyle: TextStyle.Callout
        color: Latch.text3
    }

    Loader {
        id: textLoader

        objectName: "thinkingTextLoader"
        active: root.hasText && root.isExpanded
        visible: active
        width: root.width
        opacity: active ? 1 : 0
        sourceComponent: thinkingText
        onLoaded: {
            const view = textLoader.item as ProseView;
            view.width = Qt.binding(() => root.width);
            view.text = Qt.binding(() => root.text);
            view.store = Qt.binding(() => root.store);
            view.stateKey = Qt.binding(() => root.stateKey);
        }

        Behavior on opacity  {
            NumberAnimation {
                duration: LatchMotion.contentDuration
                easing.type: LatchMotion.contentEasing
            }
        }
    }

    Component {
        id: thinkingText

        ProseView {
            objectName: "thinkingText"
            textStyle: TextStyle.Callout
            textColour: Latch.text2
        }
    }
}
