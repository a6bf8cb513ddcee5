import QtQuick
import Brimlatch.Latch
import Brimlatch.Conversation

// One display block of the conversation as its row or card, chosen by the
// block's kind. Folds read and write the page's unfolded set; what else a
// row keeps lives in the page's store, so rebuilding a row loses nothing.
BlockRowBase {
    id: root

    readonly property string kind: root.block.kind || ""
    readonly property Item view: loader.item as Item
    // Only captions pad themselves: 6 points above, and below the session start.
    readonly property real topPadding: root.kind === "sessionStart" || root.kind === "turnTime" ? 6 : 0
    readonly property real bottomPadding: root.kind === "sessionStart" ? 6 : 0
    // Room left empty below the row, where a list puts its gap.
    property real bottomGap: 0

    // In whole points, so that a list of rows lays out on whole pixels.
    property bool made: false

    implicitHeight: Math.ceil(loader.implicitHeight + topPadding + bottomPadding) + bottomGap

    Component.onCompleted: {
        made = true;
        RowSettling.settle(root);
    }

    Loader {
        id: loader

        y: root.topPadding
        width: root.width
        sourceComponent: {
            switch (root.kind) {
            case "sessionStart":
            case "turnTime":
                return caption;
            case "prompt":
                return prompt;
            case "prose":
            case "planText":
                return prose;
            case "thinking":
                return thinking;
            case "work":
                return work;
            case "plan":
                return plan;
            case "helpers":
                return helpers;
            case "worked":
                return worked;
            case "filesChanged":
                return files;
            case "divider":
                return divider;
            case "failed":
                return failed;
            case "live":
                return live;
            }
            return null;
        }
        onLoaded: {
            const row = loader.item as BlockRowBase;
            row.block = Qt.binding(() => root.block);
            row.unfolded = Qt.binding(() => root.unfolded);
            row.store = Qt.binding(() => root.store);
            row.cwd = Qt.binding(() => root.cwd);
            row.transcriptPath = Qt.binding(() => root.transcriptPath);
            // A list places the row by the height it has now; a row made
            // with its view is placed once every binding has its value.
            if (root.made)
                RowSettling.settle(row);
        }
    }

    Component {
        id: caption

        CaptionRow {
        }
    }

    Component {
        id: prompt

        PromptRow {
        }
    }

    Component {
        id: prose

        ProseRow {
        }
    }

    Component {
        id: thinking

        ThinkingBlockRow {
        }
    }

    Component {
        id: work

        WorkRow {
        }
    }

    Component {
        id: plan

        PlanRow {
        }
    }

    Component {
        id: helpers

        HelpersRow {
        }
    }

    Component {
        id: worked

        WorkedBlock {
        }
    }

    Component {
        id: files

        FilesRow {
        }
    }

    Component {
        id: divider

        DividerRow {
        }
    }

    Component {
        id: failed

        FailedRow {
        }
    }

    Component {
        id: live

        LiveStepRow {
        }
    }
}
