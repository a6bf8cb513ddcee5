import QtQuick

// A layer effect that keeps its item's drawing inside a shape: `mask` is a
// texture of the shape drawn opaque over the same area. Only where the scene
// graph runs shaders (see `LatchEffects`); elsewhere the item keeps its
// rectangular clip.
ShaderEffect {
    required property var mask

    fragmentShader: "qrc:/latch/shaders/shapeclip.frag.qsb"
}
