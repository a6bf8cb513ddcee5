import QtQuick
import Brimlatch.Companions

// A companion tile's face in a 32-point square: the character, the usage
// ring or the crossed-out circle of no companion.
Item {
    id: root

    // "character", "none" or "usage".
    property string kind
    property string characterId
    property string mood: "resting"
    // Replays the character's clip from its start when bumped.
    property int restartKey: 0
    property var usage: null

    width: 32
    height: 32

    CharacterView {
        objectName: "face"
        anchors.centerIn: parent
        visible: root.kind === "character"
        characterId: visible ? root.characterId : ""
        mood: root.mood
        box: 32
        isActive: true
        brief: true
        restartKey: root.restartKey
    }

    NoneFace {
        objectName: "noneFace"
        anchors.centerIn: parent
        visible: root.kind === "none"
    }

    UsageFace {
        objectName: "usageFace"
        anchors.centerIn: parent
        visible: root.kind === "usage"
        store: root.usage
    }
}
