import QtQuick
import QtQuick.Shapes

// No companion: a dashed circle with a slash across it.
Item {
    id: root

    implicitWidth: 32
    implicitHeight: 32

    Shape {
        anchors.centerIn: parent
        width: 32
        height: 32

        ShapePath {
            strokeColor: Qt.rgba(1, 1, 1, 0.28)
            strokeWidth: 1.2
            fillColor: "transparent"
            strokeStyle: ShapePath.DashLine
            // Dashes are measured in stroke widths: 2.4 on, 2.4 off.
            dashPattern: [2, 2]
            dashOffset: 0

            PathAngleArc {
                centerX: 16
                centerY: 16
                radiusX: 9.5
                radiusY: 9.5
                startAngle: 0
                sweepAngle: 360
            }
        }

        ShapePath {
            strokeColor: Qt.rgba(1, 1, 1, 0.28)
            strokeWidth: 1.2
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            startX: 10
            startY: 22

            PathLine {
                x: 22
                y: 10
            }
        }
    }
}
