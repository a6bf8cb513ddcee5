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

            Repeater {
                model: root.columns
                delegate: ProseTextView {
                    objectName: "headerCell"
                    textStyle: TextStyle.Callout
                    weight: 600
                    color: Latch.text1
                }
                onItemAdded: (index, item) => {
                    const cell = item as ProseTextView;
                    cell.width = Qt.binding(() => cell.implicitWidth);
                    cell.text = Qt.binding(() => index < root.header.length ? root.header[index] : "");
                    root.headerHeight = Qt.binding(() => cell.height);
                }
            }

            Repeater {
                model: root.rows.length * root.columns
                delegate: ProseTextView {
                    objectName: "bodyCell"
                    textStyle: TextStyle.Callout
                    color: Latch.text2
                }
                onItemAdded: (index, item) => {
                    const cell = item as ProseTextView;
                    cell.width = Qt.binding(() => cell.implicitWidth);
                    cell.text = Qt.binding(() => {
                            const row = root.rows[Math.floor(index / root.columns)];
                            const column = index % root.columns;
                            return column < row.length ? row[column] : "";
                        });
                }
            }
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
