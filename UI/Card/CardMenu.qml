import QtQuick
import QtQuick.Controls
import Brimlatch.Latch
import Brimlatch.Card

// A card's context menu: open the conversation, jump, mark read, then hide
// or unhide. Its first two entries also stand in for the card's named
// accessibility actions. Entries name folders and prompts: plain text only.
Menu {
    id: root

    required property CardActionsModel actions

    Instantiator {
        model: root.actions.menu
        onObjectAdded: (index, object) => root.insertItem(index, object)
        onObjectRemoved: (index, object) => root.removeItem(object)

        delegate: MenuItem {
            id: entry

            required property var modelData
            readonly property bool isDivider: modelData.action === "divider"

            objectName: isDivider ? "menuDivider" : "menuItem"
            text: modelData.label
            enabled: !isDivider
            implicitHeight: isDivider ? 9 : 28
            onTriggered: root.actions.run(modelData.action, modelData.path, Latch.presence)

            contentItem: Item {
                implicitWidth: isDividerLine.visible ? 0 : label.implicitWidth
                implicitHeight: label.implicitHeight

                Rectangle {
                    id: isDividerLine

                    visible: entry.isDivider
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    height: 1
                    color: Latch.line
                }

                LatchText {
                    id: label

                    visible: !entry.isDivider
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.text
                    textStyle: TextStyle.Body
                    color: Latch.text1
                    maximumLineCount: 1
                }
            }
        }
    }
}
