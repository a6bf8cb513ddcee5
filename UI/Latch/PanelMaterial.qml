import QtQuick
import Brimlatch.Latch

// The background of a panel surface: black, or the translucent glass with its
// tint when the environment resolves the panel to glass.
Item {
    id: root

    property real barHeight: 32
    // Whether the surface continues the black bar at its top.
    property bool fromBar: false
    property int ground: PanelGlass.List
    property real cornerRadius: 0
    readonly property string kind: Latch.panelGlass
    readonly property real tint: PanelGlass.tintFor(ground, kind, Latch.glassSolidity)

    Rectangle {
        objectName: "solid"
        anchors.fill: parent
        visible: root.kind === ""
        color: LatchPalette.sheet
    }

    Item {
        objectName: "glass"
        anchors.fill: parent
        visible: root.kind !== ""

        Rectangle {
            objectName: "veil"
            anchors.fill: parent
            radius: root.cornerRadius
            color: PanelGlass.veil()
        }

        Rectangle {
            objectName: "tint"
            anchors.fill: parent
            radius: root.cornerRadius
            color: "black"
            opacity: root.tint
        }

        Column {
            objectName: "barBand"
            width: parent.width
            visible: root.fromBar

            Rectangle {
                width: parent.width
                height: root.barHeight
                color: "black"
            }

            Rectangle {
                width: parent.width
                height: 44

                gradient: Gradient {
                    GradientStop {
                        position: 0
                        color: "black"
                    }

                    GradientStop {
                        position: 1
                        color: "transparent"
                    }
                }
            }
        }
    }
}
