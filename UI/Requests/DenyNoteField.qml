import QtQuick
import Brimlatch.Latch
import Brimlatch.TextEntry

// The note of a denial: a one-line field with "Deny" (enabled once the note
// has words) and "Cancel". Return sends like "Deny"; Escape ends editing,
// which cancels a blank note and keeps a written one. The host keeps the
// note, so it survives redraws.
Row {
    id: root

    property string note
    // The card's signal colour; the field's drawing does not use it.
    property color signalColour
    readonly property bool hasWords: note.trim() !== ""

    // The finished note, trimmed.
    signal send(string note)
    signal cancel
    // The field was edited: the host keeps the text.
    signal edited(string note)
    signal endedEditing

    function submit() {
        const finished = root.note.trim();
        if (finished !== "")
            root.send(finished);
    }

    spacing: 8

    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(120, root.width - denyButton.width - cancelButton.width - 2 * root.spacing)
        height: field.implicitHeight + 12
        radius: height / 2
        color: Latch.sunken
        border.width: 1
        border.color: Latch.lineStrong

        NotchTextField {
            id: field

            objectName: "denyNoteField"
            x: 12
            y: 6
            width: parent.width - 24
            text: root.note
            placeholder: "Why not, and what to do instead…"
            onTextChanged: {
                if (text !== root.note)
                    root.edited(text);
            }
            onSubmitted: root.submit()
            onEndedEditing: root.endedEditing()
        }
    }

    SecondaryButton {
        id: denyButton

        objectName: "denyNoteSend"
        anchors.verticalCenter: parent.verticalCenter
        label: "Deny"
        enabled: root.hasWords
        onClicked: root.submit()
    }

    QuietButton {
        id: cancelButton

        objectName: "denyNoteCancel"
        anchors.verticalCenter: parent.verticalCenter
        label: "Cancel"
        onClicked: root.cancel()
    }
}
