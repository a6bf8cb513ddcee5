import QtQuick
import Brimlatch.Latch
import Brimlatch.Card

// The card header's context chip: shown only when the context deserves
// attention (past its sweet spot or near auto-compaction) or while the chip
// is open; a press toggles it through the header chip coordinator unless
// the creator takes the press itself.
Item {
    id: root

    property real tokens
    property real limit
    // Set when the creator handles presses (then `tapped` is emitted).
    property bool takesPress

    readonly property bool shows: chip.model.showsOnHeader

    signal tapped

    visible: shows
    implicitWidth: shows ? chip.implicitWidth : 0
    implicitHeight: shows ? chip.implicitHeight : 0

    ContextChip {
        id: chip

        objectName: "contextChip"
        tokens: root.tokens
        limit: root.limit
        isOpen: root.CardChip.contextOpen
        pressable: true
        animated: root.CardChip.record ? root.CardChip.record.animated : false
        opening: root.CardChip.record ? root.CardChip.record.opening : false
        onTapped: {
            if (root.takesPress)
                root.tapped();
            else if (root.CardChip.card !== "")
                HeaderChips.toggleChip(HeaderChips.Context, root.CardChip.card);
        }
    }
}
