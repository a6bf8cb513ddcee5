import QtQuick
import Brimlatch.Companions

// The companion's place in the edge strip and the edge panel's header: the
// chosen character, or, for "usage", the usage ring's place (drawn by the
// usage views).
Item {
    id: root

    property CharacterDirectorModel director: null

    CharacterLayer {
        objectName: "edgeCharacter"
        anchors.centerIn: parent
        visible: CompanionSelection.currentKind === "character"
        director: root.director
        box: Math.min(root.width, root.height)
    }

    // The usage ring's place.
    Item {
        objectName: "usageRingPlace"
        anchors.fill: parent
        visible: CompanionSelection.currentKind === "usage"
    }
}
