import QtQuick
import Brimlatch.Latch
import Brimlatch.Requests

// Before a bulk allow is sent: exactly which waiting requests it covers,
// one line each (who asks, its risk note, what it wants), and the choice to
// allow them or not. Answers nothing itself.
Rectangle {
    id: root

    // Maps of id, who, what and riskNote, in the order covered.
    property var asks: []
    property color signalColour: LatchPalette.amber
    readonly property int count: asks.length

    signal confirm
    signal cancel

    implicitHeight: column.implicitHeight + 20
    radius: 12
    color: Latch.sunken
    border.width: 1
    border.color: Latch.line

    Column {
        id: column

        x: 12
        y: 10
        width: root.width - 24
        spacing: 6

        LatchText {
            objectName: "coverTitle"
            width: parent.width
            text: "Allow these " + root.count + "?"
            textStyle: TextStyle.Callout
            weight: Font.DemiBold
            color: Latch.text1
        }

        Column {
            id: grid

            // The askers' column is as wide as the widest of them.
            property real whoWidth: 0

            width: parent.width
            spacing: 4

            Repeater {
                model: root.asks
                onItemAdded: (index, item) => {
                    const row = item as CoverRow;
                    row.width = Qt.binding(() => grid.width);
                    const entry = root.asks[index];
                    row.who = entry.who;
                    row.what = entry.what;
                    row.riskNote = entry.riskNote;
                    row.whoWidth = Qt.binding(() => grid.whoWidth);
                    grid.whoWidth = Math.max(grid.whoWidth, row.whoNeeds);
                }

                delegate: CoverRow {
                }
            }
        }

        Row {
            spacing: 7

            PrimaryButton {
                objectName: "coverConfirm"
                label: "Allow these " + root.count
                icon: "checkmark"
                signalColour: root.signalColour
                onClicked: root.confirm()
            }

            SecondaryButton {
                objectName: "coverCancel"
                label: "Cancel"
                onClicked: root.cancel()
            }
        }

        LatchText {
            width: parent.width
            text: "Covers exactly these. A request that arrives now waits on the row afterwards."
            textStyle: TextStyle.Footnote
            color: Latch.text3
            wrapMode: Text.Wrap
        }
    }
}
