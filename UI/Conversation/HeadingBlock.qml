import QtQuick
import Brimlatch.Latch
import Brimlatch.Conversation

// A heading: levels 1 and 2 in the title style, deeper ones in the body
// style, both semibold and in text1, inside a quote too.
BlockBase {
    id: root

    implicitHeight: headingText.implicitHeight + 2

    ProseTextView {
        id: headingText

        objectName: "heading"
        y: 2
        width: root.width
        text: root.block.text
        textStyle: root.block.level <= 2 ? TextStyle.Title : TextStyle.Body
        weight: 600
        color: Latch.text1
        linkFolder: root.linkFolder
        checks: root.checks
        onLinkActivated: link => root.linkActivated(link)
    }
}
