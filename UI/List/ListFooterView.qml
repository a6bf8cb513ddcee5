import QtQuick
import Brimlatch.Latch
import Brimlatch.List

// The list's footer on its dim tile: the note that undoes the last hide,
// the line that counts the hidden sessions and shows or puts them away, and
// the band with the pickers the sheet hands in; above them the Codex trust
// notice and the notice of a remote machine that cannot be reached.
Item {
    id: root

    required property ExpandedListBridge list
    property bool regular: false
    property Component companionPicker: null
    property Component accountPicker: null
    // The parts the first-launch show's stage hides now.
    readonly property var showHidden: list.hiddenShowParts

    // The companion picker was made: the host joins it to its pickers.
    signal companionPickerLoaded(Item item)

    implicitHeight: column.height + 12

    Rectangle {
        objectName: "footerTile"
        x: 12
        y: column.y
        width: parent.width - 24
        height: column.height
        radius: 12
        color: LatchPalette.tileDim
    }

    Column {
        id: column

        width: parent.width
        topPadding: root.list.hasFooterNotes ? 4 : 0

        ListNotice {
            objectName: "codexNotice"
            width: parent.width
            visible: root.list.codexNotice
            height: visible ? implicitHeight : 0
            text: root.list.codexNoticeText
            wraps: !root.regular
            dismissable: true
            onActivated: root.list.openSettingsPage("integrations")
            onDismissed: root.list.dismissCodexNotice()
        }

        ListNotice {
            objectName: "remoteNotice"
            width: parent.width
            visible: root.list.remoteNotice !== ""
            height: visible ? implicitHeight : 0
            text: root.list.remoteNotice
            help: root.list.remoteNotice
            onActivated: root.list.openSettingsPage("machines")
        }

        // The last hide, with its undo.
        Item {
            objectName: "undoHideNote"
            width: parent.width
            visible: root.list.undoText !== ""
            height: visible ? Math.max(undoButton.implicitHeight, 20) + 8 : 0

            LatchSymbol {
                id: undoEye

                x: 28
                anchors.verticalCenter: parent.verticalCenter
                width: 20
                height: 11
                name: "eye.slash"
                size: 11
                colour: LatchPalette.text2
            }

            LatchText {
                objectName: "undoText"
                x: undoEye.x + undoEye.width + 12
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, Math.max(0, undoButton.x - x - 8))
                text: root.list.undoText
                textStyle: TextStyle.Callout
                color: LatchPalette.text2
                elide: Text.ElideMiddle
            }

            QuietButton {
                id: undoButton

                objectName: "undoButton"
                x: parent.width - 18 - width
                anchors.verticalCenter: parent.verticalCenter
                label: "Undo"
                icon: "arrow.uturn.backward"
                onClicked: root.list.undoHide()
            }
        }

        // The hidden sessions: how many, which of them need the user.
        Item {
            id: hiddenLine

            objectName: "hiddenSessionsControl"
            width: parent.width
            visible: root.list.hiddenCount > 0
            height: visible ? hiddenRow.implicitHeight + 12 : 0
            Accessible.role: Accessible.Button
            Accessible.name: root.list.hiddenAccessibility

            Row {
                id: hiddenRow

                x: 28
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12

                LatchSymbol {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20
                    height: 11
                    name: root.list.revealsHidden ? "eye" : "eye.slash"
                    size: 11
                    colour: LatchPalette.text3
                }

                Row {
                    anchors.verticalCenter: parent.verticalCenter

                    LatchText {
                        objectName: "hiddenCount"
                        text: root.list.hiddenCount + " hidden"
                        textStyle: TextStyle.Callout
                        color: LatchPalette.text2
                    }

                    Repeater {
                        model: root.list.hiddenFragments

                        delegate: Row {
                            id: fragment

                            required property var modelData

                            LatchText {
                                text: " · "
                                textStyle: TextStyle.Callout
                                color: LatchPalette.text3
                            }

                            LatchText {
                                text: fragment.modelData.text
                                textStyle: TextStyle.Callout
                                weight: Font.DemiBold
                                color: fragment.modelData.colour
                            }
                        }
                    }
                }
            }

            LatchSymbol {
                x: parent.width - 28 - width
                anchors.verticalCenter: parent.verticalCenter
                width: 10
                height: 10
                name: root.list.revealsHidden ? "chevron.up" : "chevron.down"
                size: 10
                colour: LatchPalette.text3
            }

            MouseArea {
                objectName: "hiddenPress"
                anchors.fill: parent
                onClicked: root.list.toggleHidden()
            }
        }

        // The band: the usage strip's place (no usage yet) and the pickers.
        Item {
            objectName: "footerBand"
            width: parent.width
            height: controls.implicitHeight + (root.regular ? 16 : 18)

            Row {
                id: controls

                objectName: "footerControls"
                x: parent.width - 28 + 7 - width
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                // The first-launch show stages the pickers.
                opacity: root.showHidden.indexOf("pickers") >= 0 ? 0 : 1
                onXChanged: reportShow()
                onYChanged: reportShow()
                onWidthChanged: reportShow()

                function reportShow() {
                    if (!root.list.showRunning)
                        return;
                    const at = controls.mapToGlobal(0, 0);
                    root.list.reportShowPart("pickers", "", Qt.rect(at.x, at.y, controls.width, controls.height));
                }

                Loader {
                    objectName: "accountPickerSlot"
                    anchors.verticalCenter: parent.verticalCenter
                    active: root.accountPicker !== null
                    sourceComponent: root.accountPicker
                }

                Loader {
                    id: companionSlot

                    objectName: "companionPickerSlot"
                    anchors.verticalCenter: parent.verticalCenter
                    active: root.companionPicker !== null
                    sourceComponent: root.companionPicker
                    onLoaded: root.companionPickerLoaded(companionSlot.item as Item)
                }
            }
        }
    }
}
