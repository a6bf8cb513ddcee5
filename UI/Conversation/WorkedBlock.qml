import QtQuick
import Brimlatch.Latch
import Brimlatch.Conversation

// A finished turn's work folded behind one line; unfolded, its inner blocks
// drawn by the block view itself. Folded, no inner view is built.
BlockRowBase {
    id: root

    readonly property bool isOpenNow: root.isOpen(root.blockId)

    implicitHeight: column.height

    Column {
        id: column

        width: root.width
        spacing: 12

        Rail {
            id: rail

            width: root.width
            glyph: "clock"
            glyphColor: root.neutral
            firstLineHeight: 26

            FoldLine {
                objectName: "workedFold"
                width: rail.contentItem.width
                text: root.block.line || ""
                isOpen: root.isOpenNow
                onActivated: root.toggle(root.blockId)
            }
        }

        Column {
            id: inner

            visible: root.isOpenNow
            width: root.width
            spacing: 12
            opacity: visible ? 1 : 0

            Behavior on opacity  {
                NumberAnimation {
                    duration: LatchMotion.contentDuration
                    easing.type: LatchMotion.contentEasing
                }
            }

            Repeater {
                model: root.isOpenNow ? root.block.inner : []

                // The block view is loaded by its address: it draws worked
                // cards itself, so naming its type here would be a cycle.
                delegate: Loader {
                    objectName: "workedInner"
                }
                onItemAdded: (index, item) => {
                    const holder = item as Loader;
                    holder.width = Qt.binding(() => inner.width);
                    holder.loaded.connect(() => {
                            const view = holder.item as BlockRowBase;
                            view.width = Qt.binding(() => holder.width);
                            view.block = Qt.binding(() => root.block.inner[index]);
                            view.unfolded = Qt.binding(() => root.unfolded);
                            view.store = Qt.binding(() => root.store);
                            view.cwd = Qt.binding(() => root.cwd);
                            view.transcriptPath = Qt.binding(() => root.transcriptPath);
                        });
                    holder.source = Qt.resolvedUrl("ConversationBlockView.qml");
                }
            }
        }
    }
}
