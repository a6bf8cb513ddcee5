import QtQuick
import QtQuick.Controls
import Brimlatch.Latch
import Brimlatch.Conversation

// A fenced code block: a header with the language and a copy button, the code
// tinted (or, for a diff, with added and removed rows), scrolling sideways for
// long lines, and folded behind "Show all" past 24 lines.
Item {
    id: root

    property alias language: layout.language
    property alias code: layout.code
    readonly property alias layout: layout
    // Where the page keeps the unfolding and the "Copied" feedback, and under
    // what key; without them the block keeps both itself.
    property alias store: layout.store
    property alias stateKey: layout.stateKey

    implicitHeight: column.implicitHeight

    CodeBlockLayout {
        id: layout
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Latch.sunken
        border.color: Latch.line
        border.width: 1
    }

    Column {
        id: column

        width: root.width

        Item {
            width: parent.width
            height: 30

            LatchText {
                objectName: "languageName"
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                text: layout.displayName
                textStyle: TextStyle.Footnote
                color: Latch.text3
            }

            Item {
                id: copyButton

                objectName: "copyButton"
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                width: copyLabel.implicitWidth + 12
                height: 20
                Accessible.role: Accessible.Button
                Accessible.name: "Copy code"

                Row {
                    id: copyLabel

                    x: 6
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4

                    LatchSymbol {
                        anchors.verticalCenter: parent.verticalCenter
                        name: layout.copied ? "checkmark" : "doc.on.doc"
                        size: 10
                        weight: 600
                        colour: layout.copied ? Latch.text1 : Latch.text3
                    }

                    LatchText {
                        objectName: "copyText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: layout.copied ? "Copied" : "Copy"
                        textStyle: TextStyle.Footnote
                        color: layout.copied ? Latch.text1 : Latch.text3
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    onClicked: layout.copy()
                }
            }
        }

        Rectangle {
            width: parent.width
            height: 1
            color: Latch.line
        }

        Flickable {
            id: scroller

            objectName: "codeScroller"
            width: parent.width
            height: content.height
            contentWidth: content.width
            contentHeight: content.height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.horizontal: ScrollBar {
                policy: ScrollBar.AsNeeded
            }

            Column {
                id: content

                objectName: "codeContent"
                // At least as wide as the view, so row backgrounds span it.
                width: Math.max(scroller.width, codeText.implicitWidth + 24)
                topPadding: 10
                bottomPadding: 10

                TintedTextView {
                    id: codeText

                    objectName: "codeText"
                    visible: !layout.marked
                    x: 12
                    height: visible ? implicitHeight : 0
                    text: layout.shownText
                    language: layout.tintLanguage
                }

                Repeater {
                    model: layout.rows
                    delegate: CodeRowView {
                    }
                    onItemAdded: (index, item) => {
                        const row = item as CodeRowView;
                        row.width = Qt.binding(() => content.width);
                        row.mark = Qt.binding(() => layout.rows[index].mark);
                        row.language = Qt.binding(() => layout.tintLanguage);
                        // The text last, tinted once.
                        row.text = Qt.binding(() => layout.rows[index].text);
                    }
                }
            }
        }

        Rectangle {
            visible: layout.foldable
            width: parent.width
            height: visible ? 1 : 0
            color: Latch.line
        }

        Item {
            visible: layout.foldable
            width: parent.width
            height: visible ? foldButton.height + 8 : 0

            QuietButton {
                id: foldButton

                objectName: "foldButton"
                x: 4
                y: 4
                compact: true
                label: layout.foldTitle
                onClicked: layout.toggle()
            }
        }
    }
}
