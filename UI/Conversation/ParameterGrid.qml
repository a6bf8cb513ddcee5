import QtQuick
import Brimlatch.Latch

// A call's parameters: keys in a quiet column, values beside them, each
// value at most three lines.
Column {
    id: root

    property var parameters: []

    objectName: "parameterGrid"
    spacing: 3

    // The widest key sets the value column's edge.
    Column {
        id: keys

        visible: false

        Repeater {
            model: root.parameters

            delegate: LatchText {
                required property var modelData

                textStyle: TextStyle.Code
                text: modelData.key
            }
        }
    }

    Repeater {
        model: root.parameters

        delegate: ParameterLine {
        }
        onItemAdded: (index, item) => {
            const line = item as ParameterLine;
            line.width = Qt.binding(() => root.width);
            line.valueX = Qt.binding(() => keys.implicitWidth + 10);
        }
    }
}
