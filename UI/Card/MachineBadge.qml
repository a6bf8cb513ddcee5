import QtQuick
import QtQuick.Controls
import Brimlatch.Latch
import Brimlatch.Card

// Marks a session that runs on another machine: a server symbol and the
// machine's name, shortened in the middle so both of its ends stay.
Item {
    id: root

    property string name
    readonly property string help: RemoteCardWords.badgeHelp(name)

    implicitWidth: Math.min(RemoteCardWords.badgeMaximumWidth(Latch.panelWidthClass), 12 + symbol.width + 4 + label.implicitWidth)
    implicitHeight: Math.max(symbol.height, label.implicitHeight) + 4
    Accessible.role: Accessible.StaticText
    Accessible.name: RemoteCardWords.badgeAccessibleName(name)
    LatchToolTip {
        visible: hover.hovered
        text: root.help
    }

    HoverHandler {
        id: hover
    }

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: RemoteCardWords.badgeFill(Latch.isLit)
    }

    LatchSymbol {
        id: symbol

        x: 6
        anchors.verticalCenter: parent.verticalCenter
        name: "server.rack"
        size: 10
        weight: 600
        colour: RemoteCardWords.badgeInk(Latch.isLit, Latch.litInk)
        Accessible.ignored: true
    }

    LatchText {
        id: label

        objectName: "machineName"
        x: symbol.x + symbol.width + 4
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, root.width - x - 6)
        text: root.name
        textStyle: TextStyle.Footnote
        weight: 600
        color: RemoteCardWords.badgeInk(Latch.isLit, Latch.litInk)
        maximumLineCount: 1
        elide: Text.ElideMiddle
        Accessible.ignored: true
    }
}
