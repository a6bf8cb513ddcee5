import QtQuick
import QtQuick.Controls
import Brimlatch.Latch
import Brimlatch.Card

// The folder name in a card: hovering lights it, a click copies the full
// path and says "Copied" for a moment.
Item {
    id: root

    property string folder
    property string fullPath
    // "general" is the clipboard; any other name an in-memory pasteboard.
    property string pasteboard: "general"
    readonly property bool hovered: mouse.containsMouse
    readonly property bool justCopied: copier.justCopied

    implicitWidth: label.implicitWidth + 8
    implicitHeight: label.implicitHeight + 2
    Accessible.role: Accessible.Button
    Accessible.name: "Folder " + folder
    Accessible.description: "Copies the full path"
    Accessible.onPressAction: copier.copy()
    LatchToolTip {
        visible: mouse.containsMouse
        text: "Copy path"
    }

    FolderCopy {
        id: copier

        fullPath: root.fullPath
        pasteboard: root.pasteboard
    }

    Rectangle {
        objectName: "folderHover"
        anchors.fill: parent
        radius: 6
        color: root.hovered && !root.justCopied ? Latch.raised2 : "transparent"

        Behavior on color  {
            ColorAnimation {
                duration: LatchMotion.hoverDuration
                easing.type: LatchMotion.hoverEasing
            }
        }
    }

    LatchText {
        id: label

        objectName: "folderText"
        x: 4
        y: 1
        width: Math.max(0, root.width - 8)
        text: root.justCopied ? "Copied" : root.folder
        textStyle: TextStyle.Footnote
        color: root.justCopied || root.hovered ? Latch.text2 : Latch.text3
        maximumLineCount: 1
        elide: Text.ElideMiddle
        Accessible.ignored: true
    }

    MouseArea {
        id: mouse

        objectName: "folderPress"
        anchors.fill: parent
        hoverEnabled: true
        onClicked: copier.copy()
    }
}
