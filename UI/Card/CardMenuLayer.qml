import QtQuick
import Brimlatch.Card

// The open card menu over the whole window, with its corner at `at`, kept
// inside the window: above the point when there is no room under it. A
// press anywhere else in the window only closes it.
Item {
    id: layer

    property string sessionID
    property bool isProjectNameAmbiguous
    property point at

    signal closed

    anchors.fill: parent
    z: 1000

    MouseArea {
        objectName: "cardMenuOutside"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onPressed: layer.closed()
    }

    CardMenu {
        objectName: "cardMenu"
        x: Math.max(4, Math.min(layer.at.x, layer.width - width - 4))
        y: layer.at.y + height + 4 <= layer.height ? layer.at.y : Math.max(4, layer.at.y - height)
        onDismissed: layer.closed()

        actions: CardActionsModel {
            sessionID: layer.sessionID
            isProjectNameAmbiguous: layer.isProjectNameAmbiguous
        }
    }
}
