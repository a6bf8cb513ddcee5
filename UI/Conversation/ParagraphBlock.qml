import QtQuick
import Brimlatch.Conversation

BlockBase {
    id: root

    implicitHeight: paragraphText.implicitHeight

    ProseTextView {
        id: paragraphText

        objectName: "paragraph"
        width: root.width
        text: root.block.text
        textStyle: root.textStyle
        color: root.textColour
        linkFolder: root.linkFolder
        checks: root.checks
        onLinkActivated: link => root.linkActivated(link)
    }
}
