import QtQuick
import Brimlatch.Latch
import Brimlatch.TextEntry

// A text field inside a notch panel: it makes its panel take the keyboard
// only while the user types in it, and gives it back when typing ends.
Item {
    id: root

    property string text
    property string placeholder
    property bool multiline: false
    // Off in parts of the panel where nothing may be typed.
    property bool allowsTextEntry: true

    signal submitted
    signal endedEditing

    function measuredHeight(shown: string, width: real, font: font): real {
        return shown.length >= 0 ? controller.preferredHeight(width, font) : 0;
    }

    implicitWidth: 120
    implicitHeight: root.multiline ? root.measuredHeight(edit.text, root.width, edit.font) : edit.implicitHeight

    NotchTextFieldController {
        id: controller

        field: edit
        text: root.text
        multiline: root.multiline
        allowsTextEntry: root.allowsTextEntry
        onTextEdited: shown => root.text = shown
        onSubmitted: root.submitted()
        onEndedEditing: root.endedEditing()
    }

    TextEdit {
        id: edit

        objectName: "edit"
        anchors.fill: parent
        color: "white"
        selectionColor: Qt.rgba(1, 1, 1, 0.3)
        font.pixelSize: 12
        wrapMode: root.multiline ? TextEdit.Wrap : TextEdit.NoWrap
        clip: true
        selectByMouse: true
        // A screen reader meets a field to type in, named by what it asks for.
        Accessible.role: Accessible.EditableText
        Accessible.name: root.placeholder
        Accessible.editable: true
        Accessible.multiLine: root.multiline
        onTextChanged: controller.fieldEdited()
        Keys.onPressed: event => {
            const outcome = controller.keyPressed(event.key, event.modifiers);
            if (outcome === NotchTextFieldController.LineBreak) {
                edit.remove(edit.selectionStart, edit.selectionEnd);
                edit.insert(edit.cursorPosition, "\n");
                event.accepted = true;
            } else {
                event.accepted = outcome !== NotchTextFieldController.NotHandled;
            }
        }
    }

    Text {
        objectName: "placeholder"
        anchors.fill: parent
        visible: edit.text.length === 0
        text: root.placeholder
        textFormat: Text.PlainText
        color: Qt.rgba(95 / 255, 95 / 255, 102 / 255, 1)
        font.pixelSize: 12
        elide: Text.ElideRight
        // The field's own name says it.
        Accessible.ignored: true
    }
}
