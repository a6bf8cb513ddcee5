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

    // Sizes follow what the line holds, never whether it is drawn now: a
    // hidden variant of a row still measures what it would need.
    readonly property bool hasFolder: header.folderSubtitle !== ""
    readonly property bool hasFootnote: header.footnote !== ""

    visible: header.showsWhereLine
    implicitWidth: header.showsWhereLine ? (hasFolder ? folder.implicitWidth - 8 : 0) + (hasFootnote ? foot.implicitWidth : 0) + (header.showsModel ? model.implicitWidth : 0) : 0
    implicitHeight: header.showsWhereLine ? Math.max(hasFolder ? folder.implicitHeight : 0, foot.implicitHeight, model.implicitHeight) : 0

    FolderSubtitle {
        id: folder

        objectName: "whereFolder"
        visible: root.hasFolder
        // Pulled 4 pt closer on both sides.
        x: -4
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, Math.max(0, root.width - (root.header.showsModel ? model.implicitWidth : 0) + 8))
        folder: root.header.folderSubtitle
        fullPath: root.header.cwd
        pasteboard: root.pasteboard
    }

    LatchText {
        id: foot

        objectName: "whereFootnote"
        visible: root.hasFootnote
        x: root.hasFolder ? folder.width - 8 : 0
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, Math.min(implicitWidth, root.width - x - (root.header.showsModel ? model.implicitWidth : 0)))
        text: root.header.footnote
        textStyle: TextStyle.Footnote
        color: Latch.text3
        maximumLineCount: 1
        elide: Text.ElideMiddle
        LatchToolTip {
            visible: footHover.hovered
            text: root.header.footnoteHelp
        }

        HoverHandler {
            id: footHover
        }
    }

    LatchText {
        id: model

        objectName: "whereModel"
        visible: root.header.showsModel
        x: (root.hasFolder ? folder.width - 8 : 0) + (root.hasFootnote ? foot.width : 0)
        anchors.verticalCenter: parent.verticalCenter
        width: implicitWidth
        text: root.header.modelText
        textStyle: TextStyle.Footnote
        color: Latch.text3
        maximumLineCount: 1
        Accessible.name: root.header.modelAccessibleName
        LatchToolTip {
            visible: modelHover.hovered
            text: root.header.modelHelp
        }

        HoverHandler {
            id: modelHover
        }
    }
}
