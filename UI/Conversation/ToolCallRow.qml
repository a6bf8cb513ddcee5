import QtQuick
import QtQuick.Controls
import Brimlatch.Latch
import Brimlatch.Conversation

// One tool call of a run: glyph, verb, target, line counts and outcome; a
// call with something to show unfolds onto its details.
Column {
    id: root

    property var call: ({})
    property UnfoldedSet unfolded: null
    property RowStateStore store: null
    readonly property string rowId: root.call.id || ""
    readonly property bool hasDetail: root.call.hasDetail === true
    readonly property bool isOpen: root.unfolded !== null && root.unfolded.revision >= 0 && root.unfolded.contains(root.rowId)

    function press() {
        if (root.hasDetail && root.unfolded)
            root.unfolded.toggle(root.rowId);
    }

    spacing: 6

    Item {
        id: line

        objectName: "toolCallLine"
        width: root.width
        height: Math.max(verb.implicitHeight, target.implicitHeight) + 2

        Rectangle {
            anchors.fill: parent
            color: Latch.raised
            opacity: area.containsMouse && root.hasDetail ? 0.8 : 0

            Behavior on opacity  {
                NumberAnimation {
                    duration: LatchMotion.hoverDuration
                    easing.type: LatchMotion.hoverEasing
                }
            }
        }

        Item {
            id: glyph

            width: 14
            height: verb.implicitHeight
            y: 1

            LatchSymbol {
                anchors.centerIn: parent
                name: root.call.glyph || ""
                size: 10
                weight: 600
                colour: Latch.text3
            }
        }

        LatchText {
            id: verb

            objectName: "toolVerb"
            x: 22
            y: 1
            text: root.call.verb || ""
            textStyle: TextStyle.Callout
            color: Latch.text3
        }

        LatchText {
            id: target

            objectName: "toolTarget"
            x: verb.x + verb.width + 8
            y: 1
            width: Math.max(0, Math.min(implicitWidth, trailing.x - 8 - x))
            text: root.call.target || ""
            textStyle: root.call.targetIsCode ? TextStyle.Code : TextStyle.Callout
            color: Latch.text1
            maximumLineCount: 1
            elide: root.call.targetIsCode ? Text.ElideRight : Text.ElideMiddle
        }

        Row {
            id: trailing

            objectName: "toolTrailing"
            x: line.width - width
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6

            LineCounts {
                objectName: "toolLineCounts"
                visible: root.call.showsCounts === true
                added: root.call.added || 0
                removed: root.call.removed || 0
            }

            Row {
                objectName: "toolCheck"
                visible: root.call.outcome === "check"
                spacing: 3

                LatchSymbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "checkmark"
                    size: 9
                    weight: 600
                    colour: Latch.text3
                }

                LatchText {
                    objectName: "toolDuration"
                    visible: text.length > 0
                    text: root.call.outcome === "check" ? root.call.outcomeText : ""
                    textStyle: TextStyle.Footnote
                    color: Latch.text3
                }
            }

            LatchText {
                objectName: "toolFailure"
                visible: root.call.outcome === "failed"
                text: visible ? root.call.outcomeText : ""
                textStyle: TextStyle.Footnote
                color: LatchPalette.red
            }
        }

        MouseArea {
            id: area

            anchors.fill: parent
            hoverEnabled: true
            onClicked: root.press()
            // A quick second press is a press too, not a lost one.
            onDoubleClicked: root.press()
        }

        ToolTip.text: root.call.tooltip || ""
        ToolTip.visible: area.containsMouse && ToolTip.text.length > 0
        ToolTip.delay: 600
    }

    Loader {
        id: detailLoader

        objectName: "toolDetailLoader"
        active: root.isOpen && root.hasDetail
        visible: active
        opacity: active ? 1 : 0
        x: 22
        width: root.width - 22
        sourceComponent: detail
        onLoaded: {
            const view = detailLoader.item as ToolCallDetailView;
            view.width = Qt.binding(() => root.width - 22);
            view.call = Qt.binding(() => root.call);
            view.store = Qt.binding(() => root.store);
        }

        Behavior on opacity  {
            NumberAnimation {
                duration: LatchMotion.contentDuration
                easing.type: LatchMotion.contentEasing
            }
        }
    }

    Component {
        id: detail

        ToolCallDetailView {
        }
    }
}
