import QtQuick
import Brimlatch.Conversation

// A list: one row per item, 4 points apart.
BlockBase {
    id: root

    implicitHeight: column.implicitHeight

    Column {
        id: column

        width: root.width
        spacing: 4

        Repeater {
            model: root.block.items

            // Each item takes what it shows as it is made, so its text is
            // laid out once. The delegate is a component of this view: the
            // linter (Qt 6.4) does not bind it to it, it resolves at run time.
            // qmllint disable unqualified
            delegate: ListItemView {
                required property var modelData
                required property int index

                width: column.width
                entry: modelData
                position: index
                ordered: root.block.ordered
                start: root.block.start
                textStyle: root.textStyle
                textColour: root.textColour
                linkFolder: root.linkFolder
                checks: root.checks
                store: root.store
                stateKey: root.stateKey.length > 0 ? root.stateKey + "/" + index : ""
                onLinkActivated: link => root.linkActivated(link)
            }
            // qmllint enable unqualified
        }
    }
}
