import QtQuick
import Brimlatch.Latch
import Brimlatch.Requests

// "Deny all <n>" and "Allow all <n>" at the end of a card's answer row, when
// two or more permission requests can be answered together: deny first on a
// regular panel, allow first in the compact flow. "Allow all" covers the
// requests with the card's confirmation list; nothing is sent before its
// confirm.
Row {
    id: root

    property AskCardState card: null
    readonly property BulkAnswersModel model: BulkAnswersModel {
        card: root.card
    }

    spacing: 8
    visible: model.shown

    SecondaryButton {
        objectName: "bulkAllow"
        visible: root.model.hasButtons && root.model.allowFirst
        compact: true
        label: root.model.allowLabel
        icon: "checkmark"
        onClicked: root.model.allowAll()
    }

    SecondaryButton {
        objectName: "bulkDeny"
        visible: root.model.hasButtons
        compact: true
        label: root.model.denyLabel
        icon: "xmark"
        onClicked: root.model.denyAll()
    }

    // The same button, after "Deny all" on a regular panel.
    SecondaryButton {
        objectName: "bulkAllow"
        visible: root.model.hasButtons && !root.model.allowFirst
        compact: true
        label: root.model.allowLabel
        icon: "checkmark"
        onClicked: root.model.allowAll()
    }
}
