import QtQuick
import QtQuick.Controls
import Brimlatch.Latch
import Brimlatch.Card

// Where a session runs, on one line: its folder (a click copies the path),
// a footnote of branch, host and agent name that gives way first, and the
// model with its effort, which keeps its size. Takes no room when empty.
Item {
    id: root

    required property CardHeaderModel header
    property string pasteboard: "general"

    visible: header.showsWhereLine
    implicitWidth: visible ? (folder.visible ? folder.implicitWidth - 8 : 0) + (foot.visible ? foot.implicitWidth : 0) + (model.visible ? model.implicitWidth : 0) : 0
    implicitHeight: visible ? Math.max(folder.visible ? folder.implicitHeight : 0, foot.implicitHeight, model.implicitHeight) : 0

    FolderSubtitle {
        id: folder

        objectName: "whereFolder"
        visible: root.header.folderSubtitle !== ""
        // Pulled 4 pt closer on both sides.
        x: -4
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, Math.max(0, root.width - (model.visible ? model.implicitWidth : 0) + 8))
        folder: root.header.folderSubtitle
        fullPath: root.header.cwd
        pasteboard: root.pasteboard
    }

    LatchText {
        id: foot

        objectName: "whereFootnote"
        visible: root.header.footnote !== ""
        x: folder.visible ? folder.width - 8 : 0
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, Math.min(implicitWidth, root.width - x - (model.visible ? model.implicitWidth : 0)))
        text: root.header.footnote
        textStyle: TextStyle.Footnote
        color: Latch.text3
        maximumLineCount: 1
        elide: Text.ElideMiddle
        ToolTip.visible: footHover.hovered
        ToolTip.delay: 800
        ToolTip.text: root.header.footnoteHelp

        HoverHandler {
            id: footHover
        }
    }

    LatchText {
        id: model

        objectName: "whereModel"
        visible: root.header.showsModel
        x: (folder.visible ? folder.width - 8 : 0) + (foot.visible ? foot.width : 0)
        anchors.verticalCenter: parent.verticalCenter
        width: implicitWidth
        text: root.header.modelText
        textStyle: TextStyle.Footnote
        color: Latch.text3
        maximumLineCount: 1
        Accessible.name: root.header.modelAccessibleName
        ToolTip.visible: modelHover.hovered
        ToolTip.delay: 800
        ToolTip.text: root.header.modelHelp

        HoverHandler {
            id: modelHover
        }
    }
}
