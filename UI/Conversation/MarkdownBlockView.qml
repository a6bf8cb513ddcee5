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
    }

    // Each view takes the block as it is made (see ConversationBlockView).
    // qmllint disable unqualified
    Component {
        id: heading

        HeadingBlock {
            block: root.block
            textStyle: root.textStyle
            textColour: root.textColour
            linkFolder: root.linkFolder
            checks: root.checks
            store: root.store
            stateKey: root.stateKey
            onLinkActivated: link => root.linkActivated(link)
        }
    }

    Component {
        id: paragraph

        ParagraphBlock {
            block: root.block
            textStyle: root.textStyle
            textColour: root.textColour
            linkFolder: root.linkFolder
            checks: root.checks
            store: root.store
            stateKey: root.stateKey
            onLinkActivated: link => root.linkActivated(link)
        }
    }

    Component {
        id: list

        ListBlock {
            block: root.block
            textStyle: root.textStyle
            textColour: root.textColour
            linkFolder: root.linkFolder
            checks: root.checks
            store: root.store
            stateKey: root.stateKey
            onLinkActivated: link => root.linkActivated(link)
        }
    }

    Component {
        id: quote

        QuoteBlock {
            block: root.block
            textStyle: root.textStyle
            textColour: root.textColour
            linkFolder: root.linkFolder
            checks: root.checks
            store: root.store
            stateKey: root.stateKey
            onLinkActivated: link => root.linkActivated(link)
        }
    }

    Component {
        id: code

        CodeBlock {
            block: root.block
            textStyle: root.textStyle
            textColour: root.textColour
            linkFolder: root.linkFolder
            checks: root.checks
            store: root.store
            stateKey: root.stateKey
            onLinkActivated: link => root.linkActivated(link)
        }
    }

    Component {
        id: table

        TableBlock {
            block: root.block
            textStyle: root.textStyle
            textColour: root.textColour
            linkFolder: root.linkFolder
            checks: root.checks
            store: root.store
            stateKey: root.stateKey
            onLinkActivated: link => root.linkActivated(link)
        }
    }

    Component {
        id: rule

        RuleBlock {
            block: root.block
            textStyle: root.textStyle
            textColour: root.textColour
            linkFolder: root.linkFolder
            checks: root.checks
            store: root.store
            stateKey: root.stateKey
            onLinkActivated: link => root.linkActivated(link)
        }
    }
    // qmllint enable unqualified
}
