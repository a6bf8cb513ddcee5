import QtQuick
import QtQuick.Shapes
import Brimlatch.Companions

// The usage ring as a companion face: a faint track, the arc of the shown
// window from the top clockwise, and its number. Without a window a
// placeholder arc at half opacity and no number.
Item {
    id: root

    // The usage store; the window comes from it.
    property var store: null
    // The window picked from the store, as its figures.
    property bool hasWindow: false
    property real usagePercent: 0
    property bool isCodex: false
    readonly property real fraction: UsageFaceLook.fraction(hasWindow, usagePercent, isCodex)

    implicitWidth: 21
    implicitHeight: 21

    Shape {
        anchors.centerIn: parent
        width: 21
        height: 21

        ShapePath {
            strokeColor: Qt.rgba(1, 1, 1, 0.16)
            strokeWidth: 2.4
            fillColor: "transparent"

            PathAngleArc {
                centerX: 10.5
                centerY: 10.5
                radiusX: 9.3
                radiusY: 9.3
                startAngle: 0
                sweepAngle: 360
            }
        }

        ShapePath {
            objectName: "arc"
            strokeColor: Qt.rgba(0.36, 0.82, 0.55, root.hasWindow ? 1 : 0.5)
            strokeWidth: 2.4
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap

            PathAngleArc {
                centerX: 10.5
                centerY: 10.5
                radiusX: 9.3
                radiusY: 9.3
                startAngle: -90
                sweepAngle: 360 * root.fraction
            }
        }
    }

    Text {
        objectName: "number"
        anchors.centerIn: parent
        visible: root.hasWindow
        text: root.hasWindow ? String(UsageFaceLook.number(root.usagePercent, root.isCodex)) : ""
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 9
        font.weight: Font.DemiBold
    }
}
