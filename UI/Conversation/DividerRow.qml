import QtQuick
import Brimlatch.Latch
import Brimlatch.Conversation

// A centred caption between two hairlines where the conversation was
// compacted, rewound or interrupted; a compaction's summary unfolds below.
// Whether it shows is kept by the page's store, by block.
BlockRowBase {
    id: root

    readonly property bool hasSummary: root.block.hasSummary === true
    readonly property string summaryKey: "summary|" + root.blockId
    readonly property bool showsSummary: root.hasSummary && root.store !== null && root.store.revision >= 0 && root.store.flag(root.summaryKey)

    function flip() {
        if (root.hasSummary && root.store !== null)
            root.store.setFlag(root.summaryKey, !root.showsSummary);
    }

    implicitHeight: column.height

    Column {
        id: column

        width: root.width
        topPadding: 4
        bottomPadding: 4
        spacing: 8

        Item {
            width: root.width
            height: caption.implicitHeight

            Rectangle {
                width: Math.max(0, caption.x - 10)
                height: 1
                anchors.verticalCenter: parent.verticalCenter
                color: Latch.line
            }

            LatchText {
                id: caption

                objectName: "dividerText"
                x: (parent.width - width) / 2
                text: root.showsSummary ? root.block.openText : (root.block.text || "")
                textStyle: TextStyle.Footnote
                color: Latch.text3
                Accessible.role: root.hasSummary ? Accessible.Button : Accessible.StaticText
                Accessible.onPressAction: root.flip()

                MouseArea {
                    enabled: root.hasSummary
                    anchors.fill: parent
                    cursorShape: root.hasSummary ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: root.flip()
                    // A quick second press is a press too, not a lost one.
                    onDoubleClicked: root.flip()
                }
            }

            Rectangle {
                x: caption.x + caption.width + 10
                width: Math.max(0, parent.width - x)
                height: 1
                anchors.verticalCenter: parent.verticalCenter
                color: Latch.line
            }
        }

        Item {
            objectName: "dividerSummary"
            visible: root.showsSummary
            width: root.width
            height: visible ? summary.implicitHeight + 24 : 0
            opacity: visible ? 1 : 0

            Behavior on opacity  {
                NumberAnimation {
                    duration: LatchMotion.contentDuration
                    easing.type: LatchMotion.contentEasing
                }
            }

            Rectangle {
                anchors.fill: parent
                radius: 12
                color: Latch.raised
            }

            ProseView {
                id: summary

                x: 12
                y: 12
                width: parent.width - 24
                text: root.showsSummary ? (root.block.summary || "") : ""
                textStyle: TextStyle.Callout
                store: root.store
                stateKey: root.blockId
            }
        }
    }
}
