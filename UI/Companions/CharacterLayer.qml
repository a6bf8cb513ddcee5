import QtQuick
import Brimlatch.Companions

// The companion of the notch's right wing and of the edge strip: the chosen
// character, always animating, in the mood its director derives from the
// sessions. "none" and "usage" draw nothing here.
Item {
    id: root

    // The panel's director, made with the panel's session store.
    property CharacterDirectorModel director: null
    // The wing's height, the character's box.
    property real box: 32

    implicitWidth: box
    implicitHeight: box
    width: box
    height: box

    CharacterView {
        objectName: "character"
        anchors.centerIn: parent
        visible: characterId.length > 0
        characterId: CompanionSelection.characterId
        mood: root.director ? root.director.mood : "resting"
        box: root.box
        isActive: true
        restartKey: root.director ? root.director.playCount : 0
    }
}
