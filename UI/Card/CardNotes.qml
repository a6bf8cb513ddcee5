import QtQuick
import QtQuick.Controls
import Brimlatch.Latch
import Brimlatch.Card

// A card's notes, stacked 6 pt apart: why its last jump did not land (or,
// in that place, the Accessibility ask, in the view the panel's module
// supplies), and that the link to its host is down. Each fades in and out: a note on
// its way out keeps what it last said until it has faded.
Column {
    id: root

    required property CardNotesModel notes
    // What each note last said, kept while it fades out.
    property string lastFailure
    property string lastLinkMessage
    property string lastLinkHelp

    spacing: 6
    // (Read from the notes' own opacity: their visibility follows this one.)
    visible: ask.active || root.notes.showsJumpNote || root.notes.showsHostLinkNote || jumpNote.opacity > 0 || linkNote.opacity > 0

    Binding on lastFailure  {
        when: root.notes.jumpFailure !== ""
        value: root.notes.jumpFailure
        restoreMode: Binding.RestoreNone
    }

    Binding on lastLinkMessage  {
        when: root.notes.hostLinkMessage !== ""
        value: root.notes.hostLinkMessage
        restoreMode: Binding.RestoreNone
    }

    Binding on lastLinkHelp  {
        when: root.notes.hostLinkHelp !== ""
        value: root.notes.hostLinkHelp
        restoreMode: Binding.RestoreNone
    }

    Loader {
        id: ask

        objectName: "accessibilityAsk"
        width: root.width
        active: root.notes.showsAccessibilityAsk && root.notes.askView !== ""
        visible: active
        source: root.notes.askView
        onLoaded: {
            item.stage = Qt.binding(() => root.notes.askStage);
            item.lines = Qt.binding(() => root.notes.askLines);
            item.accepted.connect(root.notes.acceptAsk);
            item.dismissed.connect(root.notes.dismissAsk);
        }
    }

    Row {
        id: jumpNote

        objectName: "jumpNoteRow"
        width: root.width
        spacing: 12
        visible: root.notes.showsJumpNote || opacity > 0
        opacity: root.notes.showsJumpNote ? 1 : 0

        Behavior on opacity  {
            NumberAnimation {
                // The note motion: an ease-out of 0.22 s.
                duration: 220
                easing.type: Easing.OutQuad
            }
        }

        LatchSymbol {
            y: 1
            width: 20
            name: "exclamationmark.circle"
            size: 11
            weight: 600
            colour: Latch.text2
        }

        LatchText {
            objectName: "jumpFailure"
            width: Math.max(0, root.width - 32)
            text: root.notes.jumpFailure !== "" ? root.notes.jumpFailure : root.lastFailure
            textStyle: TextStyle.Callout
            color: Latch.text2
            wrapMode: Text.Wrap
        }
    }

    Row {
        id: linkNote

        objectName: "hostLinkNote"
        width: root.width
        spacing: 12
        visible: root.notes.showsHostLinkNote || opacity > 0
        opacity: root.notes.showsHostLinkNote ? 1 : 0
        LatchToolTip {
            visible: linkHover.hovered
            text: root.notes.hostLinkHelp !== "" ? root.notes.hostLinkHelp : root.lastLinkHelp
        }

        Behavior on opacity  {
            NumberAnimation {
                // The note motion: an ease-out of 0.22 s.
                duration: 220
                easing.type: Easing.OutQuad
            }
        }

        HoverHandler {
            id: linkHover
        }

        LatchSymbol {
            y: 1
            width: 20
            name: "questionmark.circle"
            size: 11
            weight: 600
            colour: Latch.text3
        }

        LatchText {
            objectName: "hostLinkMessage"
            width: Math.max(0, root.width - 32)
            text: root.notes.hostLinkMessage !== "" ? root.notes.hostLinkMessage : root.lastLinkMessage
            textStyle: TextStyle.Callout
            color: Latch.text3
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }
}
