import QtQuick
import Brimlatch.Latch
import Brimlatch.Companions

// One companion character in one mood, drawn in a square box: the clip of
// that mood handed to the sprite layer, enlarged about the box's centre by
// the character's scale. Draws nothing when the clip has no frame.
Item {
    id: root

    // A character of the bundled catalogue, by id.
    property string characterId
    // A mood's raw value.
    property string mood: "resting"
    property real box: 32
    property bool isActive: true
    // Bumped by the caller to replay the clip from its start.
    property int restartKey: 0
    property bool brief: false
    readonly property alias sprite: sprite
    readonly property alias source: clipSource

    implicitWidth: box
    implicitHeight: box
    width: box
    height: box

    CharacterSource {
        id: clipSource

        characterId: root.characterId
        mood: root.mood
        box: root.box
        restartKey: root.restartKey
        brief: root.brief
        displayScale: sprite.displayScale
    }

    SpriteLayer {
        id: sprite

        objectName: "sprite"
        anchors.centerIn: parent
        width: root.box
        height: root.box
        scale: clipSource.scale
        transformOrigin: Item.Center
        source: clipSource
        isActive: root.isActive
        reduceMotion: LatchSettings.reduceMotion
    }
}
