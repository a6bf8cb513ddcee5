import QtQuick
import Brimlatch.Latch
import Brimlatch.Conversation

// One helper: its state, job, what it does or found and how long it ran;
// opened, its own latest steps read from its transcript. The steps object is
// made on the first opening and kept by the page's store.
Column {
    id: root

    property var helper: ({})
    property bool isOpen: false
    property RowStateStore store: null
    property string transcriptPath
    property HelperStepsView steps: null
    readonly property string rowId: root.helper.rowId || ""
    readonly property string activityKey: root.helper.activityKey || ""

    signal toggled

    // Open: takes the row's steps (made now on the first opening) and reads
    // them again when the helper's activity or state moved since last seen.
    function takeSteps() {
        if (!root.isOpen)
            return;
        if (root.steps === null && root.store !== null)
            root.steps = root.store.helperSteps(root.rowId, root.transcriptPath, root.helper.helperId || "");
        if (root.steps !== null)
            root.steps.follow(root.activityKey);
    }

    onIsOpenChanged: root.takeSteps()
    onStoreChanged: root.takeSteps()
    onActivityKeyChanged: root.takeSteps()
    Component.onCompleted: {
        if (root.store !== null)
            root.steps = root.store.existingHelperSteps(root.rowId);
        root.takeSteps();
    }

    Item {
        id: header

        objectName: "helperHeader"
        width: root.width
        height: Math.max(job.implicitHeight, 14) + 18
        Accessible.role: Accessible.Button
        Accessible.name: root.helper.job || ""
        Accessible.description: root.isOpen ? "Hides its steps" : "Shows its steps"
        Accessible.onPressAction: root.toggled()

        Item {
            id: stateIcon

            x: 12
            width: 14
            height: parent.height

            ActivitySpinner {
                objectName: "helperSpinner"
                visible: root.helper.state === "running"
                anchors.centerIn: parent
                size: 11
                colour: "#c4c4c6"
                isAnimating: visible
            }

            LatchSymbol {
                visible: root.helper.state !== "running"
                anchors.centerIn: parent
                name: root.helper.state === "failed" ? "xmark.circle" : "checkmark.circle"
                size: 11
                weight: 500
                colour: root.helper.state === "failed" ? LatchPalette.red : LatchPalette.green
            }
        }

        LatchText {
            id: job

            objectName: "helperJob"
            x: 34
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, Math.max(0, trailingRow.x - 8 - x))
            text: root.helper.job || ""
            textStyle: TextStyle.Callout
            weight: 500
            color: Latch.text1
            maximumLineCount: 1
            elide: Text.ElideRight
            Accessible.ignored: true
        }

        LatchText {
            objectName: "helperSecondary"
            x: job.x + job.width + 8
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, trailingRow.x - 8 - x)
            visible: text.length > 0 && width > 0
            text: root.helper.secondary || ""
            textStyle: TextStyle.Callout
            color: Latch.text3
            maximumLineCount: 1
            elide: Text.ElideRight
            Accessible.ignored: true
        }

        Row {
            id: trailingRow

            x: header.width - 12 - width
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            LatchText {
                objectName: "helperDuration"
                visible: text.length > 0
                text: root.helper.duration || ""
                textStyle: TextStyle.Footnote
                color: Latch.text3
                Accessible.ignored: true
            }

            LatchSymbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron.right"
                size: 9
                weight: 600
                colour: Latch.text3
                rotation: root.isOpen ? 90 : 0

                // The chevron turns with the steps it opens.
                Behavior on rotation  {
                    NumberAnimation {
                        duration: LatchMotion.contentDuration
                        easing.type: LatchMotion.contentEasing
                    }
                }
            }
        }

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.toggled()
            // A quick second press is a press too, not a lost one.
            onDoubleClicked: root.toggled()
        }
    }

    Item {
        objectName: "helperStepsLoader"
        visible: root.isOpen
        width: root.width
        height: visible ? stepsList.implicitHeight + 10 : 0
        opacity: visible ? 1 : 0

        Behavior on opacity  {
            NumberAnimation {
                duration: LatchMotion.contentDuration
                easing.type: LatchMotion.contentEasing
            }
        }

        HelperStepsList {
            id: stepsList

            x: 34
            width: root.width - 34 - 12
            steps: root.isOpen ? root.steps : null
            running: root.helper.state === "running"
        }
    }
}
