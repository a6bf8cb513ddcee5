import QtQuick
import Brimlatch.Latch
import Brimlatch.Card

// An agent's brand mark with a soft drop shadow; on a lit tile it takes the
// tile's ink and a lighter, tighter shadow.
Item {
    id: root

    // The brand's raw name; anything else shows the unknown mark.
    property string brand
    property real size: 18

    implicitWidth: size
    implicitHeight: size

    AgentIconShadow {
        id: shadow

        x: -margin
        y: -margin
        width: root.size + 2 * margin
        height: width
        brand: root.brand
        markSize: root.size
        lit: root.Latch.isLit
    }

    AgentIcon {
        objectName: "agentIcon"
        anchors.centerIn: parent
        width: root.size
        height: root.size
        brand: root.brand
        tone: root.Latch.isLit ? root.Latch.litInk : "transparent"
    }
}
