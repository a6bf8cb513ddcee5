import QtQuick

// A layer effect that softens its item's drawing by `radius` points.
ShaderEffect {
    property real radius: 0
    property size texel: Qt.size(1 / Math.max(1, width), 1 / Math.max(1, height))

    fragmentShader: "qrc:/latch/shaders/blur.frag.qsb"
}
