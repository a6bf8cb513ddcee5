import QtQuick
import Brimlatch.Card

// Opens a card's menu where the user right-clicked, over everything else of
// the window: the list clips its cards, and a card may go while its menu is
// open (hidden by the menu itself). The menu is made on opening, with its
// own actions, and destroyed on closing, so that a closed menu costs the
// card nothing. A press anywhere else in the window closes it, as do Escape
// and, through its region, a press outside the panel.
Item {
    id: root

    property string sessionID
    property bool isProjectNameAmbiguous
    // The open menu's layer, or null.
    property Item shown: null
    readonly property bool isOpen: shown !== null

    // Opens the menu with its corner at (x, y) of `from`, kept inside the
    // window: above the point when there is no room under it.
    function open(from: Item, x: real, y: real) {
        close();
        const window = from.Window.window;
        const layer = window ? window.contentItem : from;
        const at = from.mapToItem(layer, x, y);
        const made = layerComponent.createObject(layer, {
                "sessionID": root.sessionID,
                "isProjectNameAmbiguous": root.isProjectNameAmbiguous,
                "at": at
            }) as CardMenuLayer;
        if (!made)
            return;
        made.closed.connect(root.close);
        root.shown = made;
    }

    function close() {
        if (root.shown === null)
            return;
        const going = root.shown;
        root.shown = null;
        // Gone from the screen and the panel's region at once; deleted later.
        going.visible = false;
        going.destroy();
    }

    Component.onDestruction: root.close()

    Component {
        id: layerComponent

        CardMenuLayer {
        }
    }
}
