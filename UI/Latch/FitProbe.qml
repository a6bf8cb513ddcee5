import QtQuick
import Brimlatch.Latch

// Labels a region whose fit to the panel's width matters; lays its one child
// out unchanged at its top-left corner.
Item {
    id: root

    property string name
    // "row", "answers" or "whole".
    property string kind: "row"
    default property Item child

    // The child's own size, read through a typed argument, which the
    // compiled bindings accept.
    function naturalWidth(item: Item): real {
        return item.implicitWidth;
    }

    function naturalHeight(item: Item): real {
        return item.implicitHeight;
    }

    implicitWidth: child ? naturalWidth(child) : 0
    implicitHeight: child ? naturalHeight(child) : 0
    onChildChanged: {
        if (child) {
            child.parent = root;
            child.x = 0;
            child.y = 0;
            child.width = Qt.binding(() => root.width);
            child.height = Qt.binding(() => root.height);
        }
    }
}
