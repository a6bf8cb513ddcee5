import QtQuick
import QtQuick.Controls
import Brimlatch.Latch
import Brimlatch.Card

// A card's meta chips in a flowing row: the auto-approve mark, the prompt
// cache's chip, the context chip (the cost pill joins them once the bridge
// exists), and with `showsModel` the model's label after them. The chips
// follow the card's open chip in the shared coordinator.
ChipFlowLayout {
    id: root

    required property CardHeaderModel header
    property bool showsModel

    CardChip.card: header.sessionID
    spacing: 8
    lineSpacing: 6

    LatchSymbol {
        objectName: "autoApproveMark"
        visible: root.header.autoApprove
        name: "checkmark.shield"
        size: 11
        weight: 600
        colour: Latch.text3
        Accessible.role: Accessible.StaticText
        Accessible.name: "Auto-approving this session"
        LatchToolTip {
            visible: autoHover.hovered
            text: "Auto-approving this session"
        }

        HoverHandler {
            id: autoHover
        }
    }

    PromptCacheChip {
        objectName: "cacheChip"
        visible: root.header.showsCacheChip
        lastRequestAt: root.header.cacheLastRequestAt
        ttl: root.header.cacheTtl
        tokens: root.header.cacheTokens
        now: root.header.cacheClock > 0 ? root.header.cacheClock : Date.now() / 1000
        isOpen: root.CardChip.cacheOpen
        animated: root.CardChip.record ? root.CardChip.record.animated : false
        opening: root.CardChip.record ? root.CardChip.record.opening : false

        HoverHandler {
            id: cacheHover

            onHoveredChanged: {
                if (cacheHover.hovered)
                    root.header.peekCache(!Latch.presence || Latch.presence.shown);
            }
        }
    }

    ContextIndicator {
        objectName: "contextChip"
        visible: root.header.hasContext && shows
        tokens: root.header.contextTokens
        limit: root.header.contextLimit
        takesPress: root.header.hasContextPress
        onTapped: root.header.pressContext()
    }

    LatchText {
        objectName: "chipsModel"
        visible: root.showsModel && root.header.showsModel
        text: root.header.modelTextFirst
        textStyle: TextStyle.Footnote
        color: Latch.text3
        maximumLineCount: 1
        Accessible.name: root.header.modelAccessibleName
        LatchToolTip {
            visible: modelHover.hovered
            text: root.header.modelHelp
        }

        HoverHandler {
            id: modelHover
        }
    }
}
