import QtQuick
import Brimlatch.Conversation

// One markdown block: a heading, paragraph, list, quote, code block, table
// or rule, drawn by the view of its kind.
BlockBase {
    id: root

    readonly property string kind: root.block.kind || ""

    implicitHeight: loader.implicitHeight

    Loader {
        id: loader

        width: root.width
        sourceComponent: {
            switch (root.kind) {
            case "heading":
                return heading;
            case "paragraph":
                return paragraph;
            case "list":
                return list;
            case "quote":
                return quote;
            case "code":
                return code;
            case "table":
                return table;
            case "rule":
                return rule;
            }
            return null;
        }
        onLoaded: {
            const view = loader.item as BlockBase;
            view.block = Qt.binding(() => root.block);
            view.textStyle = Qt.binding(() => root.textStyle);
            view.textColour = Qt.binding(() => root.textColour);
            view.linkFolder = Qt.binding(() => root.linkFolder);
            view.checks = Qt.binding(() => root.checks);
            view.store = Qt.binding(() => root.store);
            view.stateKey = Qt.binding(() => root.stateKey);
            view.linkActivated.connect(link => root.linkActivated(link));
        }
    }

    Component {
        id: heading

        HeadingBlock {
        }
    }

    Component {
        id: paragraph

        ParagraphBlock {
        }
    }

    Component {
        id: list

        ListBlock {
        }
    }

    Component {
        id: quote

        QuoteBlock {
        }
    }

    Component {
        id: code

        CodeBlock {
        }
    }

    Component {
        id: table

        TableBlock {
        }
    }

    Component {
        id: rule

        RuleBlock {
        }
    }
}
