import QtQuick
import QtQuick.Controls
import Brimlatch.Latch
import Brimlatch.Card

// A card's notes, stacked 6 pt apart: why its last jump did not land (or,
// in that place, the Accessibility ask the panel supplies as `askView`),
// and that the link to its host is down. Each fades in and out.
Column {
    id: root

    required property CardNotesModel notes
    // The Accessibility ask's view, made by the panel that owns the ask.
    property Component askView

    spacing: 6
    visible: ask.active || root.notes.showsJumpNote || root.notes.showsHostLinkNote

    Loader {
        id: ask

        objectName: "accessibilityAsk"
        width: root.width
        active: root.notes.showsAccessibilityAsk && root.askView !== null
        visible: active
        sourceComponent: root.askView
    }

    Row {
        id: jumpNote

        objectName: "jumpNoteRow"
        width: root.width
        spacing: 12
        // Fades in; the note animation of the frame carries its leaving.
        visible: root.notes.showsJumpNote
        opacity: visible ? 1 : 0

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
            text: root.notes.jumpFailure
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
        visible: root.notes.showsHostLinkNote
        opacity: visible ? 1 : 0
        ToolTip.visible: linkHover.hovered
        ToolTip.delay: 800
        ToolTip.text: root.notes.hostLinkHelp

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
            text: root.notes.hostLinkMessage
            textStyle: TextStyle.Callout
            color: Latch.text3
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }
}
