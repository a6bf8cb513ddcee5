import QtQuick
import QtQuick.Controls
import Brimlatch.Latch
import Brimlatch.Conversation

// A pipe table: a grid of styled cells in a rounded card that scrolls
// sideways when wider than the page. Cells never get path links.
Item {
    id: root

    property var header: []
    property var rows: []
    property real headerHeight: 0
    readonly property int columns: ProseBlocks.columns({
            "header": header,
            "rows": rows
        })

    implicitHeight: grid.implicitHeight + 24

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Latch.raised
        border.color: Latch.line
        border.width: 1
    }

    Flickable {
        id: scroller

        anchors.fill: parent
        contentWidth: grid.implicitWidth + 24
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.horizontal: ScrollBar {
            policy: ScrollBar.AsNeeded
        }

        Grid {
            id: grid

            objectName: "tableGrid"
            x: 12
            y: 12
            columns: root.columns
            columnSpacing: 16
            rowSpacing: 6

            // The cells take their text as they are made, so each is laid
            // out once. The delegates are components of this view: the
            // linter (Qt 6.4) does not bind them to it, they resolve at run
            // time.
            // qmllint disable unqualified
            Repeater {
                model: root.columns
                delegate: ProseTextView {
                    required property int index

                    objectName: "headerCell"
                    // The grid leaves out an item of no width, which would
                    // pull every later cell one column to the left.
                    width: Math.max(implicitWidth, 1)
                    text: index < root.header.length ? root.header[index] : ""
                    textStyle: TextStyle.Callout
                    weight: 600
                    color: Latch.text1
                }
                onItemAdded: (index, item) => {
                    const cell = item as ProseTextView;
                    root.headerHeight = Qt.binding(() => cell.height);
                }
            }

            Repeater {
                model: root.rows.length * root.columns
                delegate: ProseTextView {
                    required property int index
                    readonly property var row: root.rows[Math.floor(index / root.columns)]
                    readonly property int column: index % root.columns

                    objectName: "bodyCell"
                    width: Math.max(implicitWidth, 1)
                    text: column < row.length ? row[column] : ""
                    textStyle: TextStyle.Callout
                    color: Latch.text2
                }
            }
            // qmllint enable unqualified
        }

        Rectangle {
            objectName: "headerDivider"
            x: 12
            y: 12 + root.headerHeight + grid.rowSpacing / 2
            width: grid.width
            height: 1
            color: Latch.line
        }
    }
}
