import QtQuick
import Brimlatch.Latch

// Tells its owner each time its panel's shown state flips (expanded and on
// screen), in either direction; not when it first appears. Outside a panel
// it never fires.
Item {
    readonly property bool shown: Latch.presence ? Latch.presence.shown : true
    property bool appeared: false

    signal shownStateChanged

    Accessible.ignored: true
    Component.onCompleted: appeared = true
    onShownChanged: {
        if (appeared)
            shownStateChanged();
    }
}
