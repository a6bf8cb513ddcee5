import QtQuick
import QtQuick.Controls
import Brimlatch.Latch
import Brimlatch.Card

// The prompt cache's clock in a card's header: an hourglass closed, and open
// one line saying how long is left or that the cache has expired. A bare
// chip: no capsule while closed.
Item {
    id: root

    // Seconds since 1970.
    property real lastRequestAt
    property real ttl
    property real tokens
    // The card's clock, seconds since 1970.
    property real now
    property bool isOpen
    property bool animated
    property bool opening
    readonly property string help: model.help
    readonly property alias model: model

    implicitWidth: capsule.implicitWidth
    implicitHeight: capsule.implicitHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: model.message
    LatchToolTip {
        visible: hover.hovered
        text: root.help
    }

    PromptCacheChipModel {
        id: model

        lastRequestAt: root.lastRequestAt
        ttl: root.ttl
        tokens: root.tokens
        now: root.now
    }

    HoverHandler {
        id: hover
    }

    HeaderChipCapsule {
        id: capsule

        isOpen: root.isOpen
        tint: model.capsuleTint
        fill: model.capsuleFill
        animated: root.animated
        opening: root.opening

        // The hourglass, and 5 pt after it the open line while it counts.
        Item {
            implicitWidth: hourglass.implicitWidth + (line.implicitWidth > 0 ? 5 + line.implicitWidth : 0)
            implicitHeight: Math.max(hourglass.implicitHeight, line.implicitHeight)

            LatchSymbol {
                id: hourglass

                objectName: "hourglass"
                anchors.verticalCenter: parent.verticalCenter
                name: model.symbol
                size: 11
                weight: 600
                colour: model.tint
                Accessible.ignored: true
            }

            ChipLine {
                id: line

                objectName: "openLine"
                x: hourglass.implicitWidth + 5
                anchors.verticalCenter: parent.verticalCenter
                shown: root.isOpen

                LatchText {
                    objectName: "message"
                    text: model.message
                    textStyle: TextStyle.Footnote
                    weight: HeaderChipStyle.fontWeight
                    color: model.textColour
                    maximumLineCount: 1
                    Accessible.ignored: true
                }
            }
        }
    }
}
