import QtQuick
import Brimlatch.Latch
import Brimlatch.Conversation

// The agent's task plan as a checklist with its done count.
Item {
    id: root

    property var plan: ({})

    implicitHeight: column.height + 24
    Accessible.role: Accessible.StaticText
    Accessible.name: root.plan.label || ""

    CardSurface {
        anchors.fill: parent
    }

    Column {
        id: column

        x: 12
        y: 12
        width: root.width - 24
        spacing: 8

        Item {
            width: parent.width
            height: Math.max(title.implicitHeight, count.implicitHeight)

            LatchText {
                id: title

                text: "Plan"
                textStyle: TextStyle.Callout
                weight: 500
                color: Latch.text1
                Accessible.ignored: true
            }

            LatchText {
                id: count

                objectName: "planCount"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: root.plan.countText || ""
                textStyle: TextStyle.Footnote
                color: Latch.text3
                Accessible.ignored: true
            }
        }

        Column {
            width: parent.width
            spacing: 6

            Repeater {
                model: root.plan.steps

                delegate: Item {
                    id: step

                    required property var modelData
                    readonly property bool completed: modelData.status === "completed"

                    objectName: "planStep"
                    width: parent ? parent.width : 0
                    height: stepText.implicitHeight

                    Item {
                        width: 16
                        height: TextStyle.viewLineStep(TextStyle.Callout, Latch.textScale)

                        LatchSymbol {
                            anchors.centerIn: parent
                            name: step.modelData.mark
                            size: 12
                            colour: step.modelData.status === "inProgress" ? Latch.text1 : step.completed ? Latch.text3 : Latch.text4
                        }
                    }

                    LatchText {
                        id: stepText

                        objectName: "planStepText"
                        x: 24
                        width: parent.width - 24
                        text: step.modelData.text
                        textStyle: TextStyle.Callout
                        weight: step.modelData.status === "inProgress" ? 500 : 0
                        color: step.modelData.status === "inProgress" ? Latch.text1 : step.completed ? Latch.text3 : Latch.text2
                        wrapMode: Text.Wrap
                        Accessible.ignored: true
                    }

                    // Struck through with a solid grey line.
                    Repeater {
                        model: step.completed ? stepText.lineCount : 0

                        delegate: Rectangle {
                            objectName: "planStrike"
                            height: 1
                            color: "#98989d"
                        }
                        onItemAdded: (index, item) => {
                            item.x = Qt.binding(() => stepText.x);
                            item.y = Qt.binding(() => (index + 0.55) * stepText.lineStep);
                            item.width = Qt.binding(() => Math.min(stepText.width, stepText.implicitWidth));
                        }
                    }
                }
            }
        }
    }
}
