import QtQuick
import QtQuick.Controls
import Brimlatch.Latch
import Brimlatch.Conversation

// The files a turn changed with their line counts, paths shown from the
// session's folder.
Item {
    id: root

    property var card: ({})

    implicitHeight: column.height

    CardSurface {
        anchors.fill: parent
    }

    Column {
        id: column

        width: root.width

        Item {
            width: parent.width
            height: header.implicitHeight + 18

            LatchText {
                id: header

                objectName: "filesHeader"
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                text: root.card.header || ""
                textStyle: TextStyle.Callout
                weight: 500
                color: Latch.text1
            }

            LatchText {
                objectName: "filesTime"
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: root.card.time || ""
                textStyle: TextStyle.Footnote
                color: Latch.text3
            }
        }

        Repeater {
            model: root.card.files

            delegate: Column {
                id: file

                required property var modelData

                width: parent ? parent.width : 0

                Rectangle {
                    width: parent.width
                    height: 1
                    color: Latch.line
                }

                Item {
                    width: parent.width
                    height: shown.implicitHeight + 16

                    LatchSymbol {
                        id: doc

                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        name: "doc"
                        size: 11
                        weight: 600
                        colour: Latch.text3
                    }

                    LatchText {
                        id: shown

                        objectName: "filePath"
                        x: doc.x + doc.width + 8
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.max(0, Math.min(implicitWidth, counts.x - 8 - x))
                        text: file.modelData.shown
                        textStyle: TextStyle.Callout
                        color: Latch.text1
                        maximumLineCount: 1
                        elide: Text.ElideMiddle

                        HoverHandler {
                            id: pathHover
                        }

                        ToolTip.text: file.modelData.path
                        ToolTip.visible: pathHover.hovered
                        ToolTip.delay: 600
                    }

                    LineCounts {
                        id: counts

                        x: parent.width - 12 - width
                        anchors.verticalCenter: parent.verticalCenter
                        added: file.modelData.added
                        removed: file.modelData.removed
                    }
                }
            }
        }
    }
}
