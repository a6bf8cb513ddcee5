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
            // A list places the row by the height it has now; a row made
            // with its view is placed once every binding has its value.
            if (root.made)
                RowSettling.settle(loader.item);
        }
    }

    // Each row takes the block and the page's state as it is made, not
    // after: its text is then laid out once.
    // The rows are components of this view: the linter (Qt 6.4) does not
    // bind them to it, they resolve at run time.
    // qmllint disable unqualified
    Component {
        id: caption

        CaptionRow {
            block: root.block
            unfolded: root.unfolded
            store: root.store
            cwd: root.cwd
            transcriptPath: root.transcriptPath
        }
    }

    Component {
        id: prompt

        PromptRow {
            block: root.block
            unfolded: root.unfolded
            store: root.store
            cwd: root.cwd
            transcriptPath: root.transcriptPath
        }
    }

    Component {
        id: prose

        ProseRow {
            block: root.block
            unfolded: root.unfolded
            store: root.store
            cwd: root.cwd
            transcriptPath: root.transcriptPath
        }
    }

    Component {
        id: thinking

        ThinkingBlockRow {
            block: root.block
            unfolded: root.unfolded
            store: root.store
            cwd: root.cwd
            transcriptPath: root.transcriptPath
        }
    }

    Component {
        id: work

        WorkRow {
            block: root.block
            unfolded: root.unfolded
            store: root.store
            cwd: root.cwd
            transcriptPath: root.transcriptPath
        }
    }

    Component {
        id: plan

        PlanRow {
            block: root.block
            unfolded: root.unfolded
            store: root.store
            cwd: root.cwd
            transcriptPath: root.transcriptPath
        }
    }

    Component {
        id: helpers

        HelpersRow {
            block: root.block
            unfolded: root.unfolded
            store: root.store
            cwd: root.cwd
            transcriptPath: root.transcriptPath
        }
    }

    Component {
        id: worked

        WorkedBlock {
            block: root.block
            unfolded: root.unfolded
            store: root.store
            cwd: root.cwd
            transcriptPath: root.transcriptPath
        }
    }

    Component {
        id: files

        FilesRow {
            block: root.block
            unfolded: root.unfolded
            store: root.store
            cwd: root.cwd
            transcriptPath: root.transcriptPath
        }
    }

    Component {
        id: divider

        DividerRow {
            block: root.block
            unfolded: root.unfolded
            store: root.store
            cwd: root.cwd
            transcriptPath: root.transcriptPath
        }
    }

    Component {
        id: failed

        FailedRow {
            block: root.block
            unfolded: root.unfolded
            store: root.store
            cwd: root.cwd
            transcriptPath: root.transcriptPath
        }
    }

    Component {
        id: live

        LiveStepRow {
            block: root.block
            unfolded: root.unfolded
            store: root.store
            cwd: root.cwd
            transcriptPath: root.transcriptPath
        }
    }
    // qmllint enable unqualified
}
