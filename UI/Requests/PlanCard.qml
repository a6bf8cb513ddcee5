import QtQuick
import QtQuick.Controls
import Brimlatch.Latch
import Brimlatch.Requests
import Brimlatch.TextEntry

// The plan an agent asks to go ahead with: the plan in a box of at most
// 260 pt that scrolls beyond, selectable and copyable as one text, and under
// it approve (plainly or into a permission mode), request changes with a
// note, or jump to the agent.
Item {
    id: root

    property alias sessionID: planModel.sessionID
    // The request's plan, unless the caller gives one.
    property string plan: planModel.sessionPlan
    // The request's id; null or undefined for none.
    property var requestID
    // The card is arming a request that has just replaced another.
    property bool isArmed: false
    // The session's signal colour.
    property color signalColour: LatchPalette.amber
    readonly property PlanCardModel model: planModel
    readonly property int widthClass: Latch.panelWidthClass
    // The controls of the button row in their order for the width class.
    readonly property var order: planModel.controlOrder(widthClass)

    readonly property bool compact: widthClass === PanelWidthClass.Compact

    function control(name: string): Component {
        return name === "approve" ? approveControl : name === "jump" ? jumpButton : requestChangesButton;
    }

    // Gives a control the card loaded its bindings and its press.
    function wire(item: Item) {
        const approve = item as PlanApproveControl;
        if (approve) {
            approve.signalColour = Qt.binding(() => root.signalColour);
            approve.armed = Qt.binding(() => root.isArmed);
            approve.menuItems = Qt.binding(() => planModel.menuItems);
            approve.approved.connect(() => planModel.approve(""));
            approve.chose.connect(mode => planModel.approve(mode));
            return;
        }
        const button = item as SecondaryButton;
        if (button && button.objectName === "jumpButton")
            button.clicked.connect(() => planModel.jump());
        else if (button)
            button.clicked.connect(() => planModel.requestChanges());
    }

    implicitHeight: column.implicitHeight

    PlanCardModel {
        id: planModel

        requestID: root.requestID
        isArmed: root.isArmed
    }

    Column {
        id: column

        width: parent.width
        spacing: 8

        Rectangle {
            id: box

            objectName: "planBox"
            width: parent.width
            height: Math.min(260, body.height + 20)
            radius: 12
            color: Latch.raised
            border.width: 1
            border.color: Latch.line

            Flickable {
                id: scroller

                objectName: "planScroll"
                anchors.fill: parent
                clip: true
                contentWidth: width
                contentHeight: body.height + 20
                boundsBehavior: Flickable.StopAtBounds

                ScrollBar.vertical: ScrollBar {
                    policy: ScrollBar.AsNeeded
                }

                Item {
                    id: body

                    objectName: "planBody"
                    x: 10
                    y: 10
                    width: scroller.width - 20
                    height: edit.implicitHeight / styler.magnification

                    Repeater {
                        model: styler.codeFrames

                        delegate: Rectangle {
                            required property rect modelData

                            objectName: "planCodeTile"
                            x: modelData.x
                            y: modelData.y
                            width: modelData.width
                            height: modelData.height
                            radius: 12
                            color: Latch.sunken
                            border.width: 1
                            border.color: Latch.line
                        }
                    }

                    TextEdit {
                        id: edit

                        objectName: "planText"
                        width: body.width * styler.magnification
                        scale: 1 / styler.magnification
                        transformOrigin: Item.TopLeft
                        // The document is written with formats; text set here would be plain.
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        color: Latch.text1
                        selectionColor: LatchPalette.azure
                    }

                    PlanText {
                        id: styler

                        objectName: "planStyler"
                        document: edit.textDocument
                        layoutWidth: edit.width
                        plan: root.plan
                        scale: Latch.textScale
                        markerColour: Latch.text3
                    }
                }
            }
        }

        // The controls in a row measured against the panel's width, or in
        // compact panels flowing onto further lines; only one is built.
        Item {
            objectName: "planButtons"
            width: parent.width
            visible: !planModel.isWritingFeedback
            implicitHeight: root.compact ? flow.implicitHeight : probe.implicitHeight
            height: implicitHeight

            FitProbe {
                id: probe

                visible: !root.compact
                width: parent.width
                name: "card.plan"
                kind: "answers"

                Row {
                    spacing: 7

                    Loader {
                        anchors.verticalCenter: parent.verticalCenter
                        active: !root.compact
                        sourceComponent: root.control(root.order[0])
                        onLoaded: root.wire(item)
                    }

                    Loader {
                        anchors.verticalCenter: parent.verticalCenter
                        active: !root.compact
                        sourceComponent: root.control(root.order[1])
                        onLoaded: root.wire(item)
                    }

                    Loader {
                        anchors.verticalCenter: parent.verticalCenter
                        active: !root.compact
                        sourceComponent: root.control(root.order[2])
                        onLoaded: root.wire(item)
                    }
                }
            }

            // Loaders stand in the flow as its chips.
            AnswerFlow {
                id: flow

                visible: root.compact
                width: parent.width
                name: "card.plan"
                spacing: 7

                Loader {
                    active: root.compact
                    sourceComponent: root.control(root.order[0])
                    onLoaded: root.wire(item)
                }

                Loader {
                    active: root.compact
                    sourceComponent: root.control(root.order[1])
                    onLoaded: root.wire(item)
                }

                Loader {
                    active: root.compact
                    sourceComponent: root.control(root.order[2])
                    onLoaded: root.wire(item)
                }
            }
        }

        Column {
            objectName: "planFeedback"
            width: parent.width
            spacing: 7
            visible: planModel.isWritingFeedback

            Rectangle {
                width: parent.width
                height: 18 + 16
                radius: 12
                color: Latch.sunken
                border.width: 1
                border.color: Latch.lineStrong

                NotchTextField {
                    objectName: "feedbackField"
                    x: 12
                    y: 8
                    width: parent.width - 24
                    height: 18
                    placeholder: "What should change?"
                    text: planModel.feedback
                    onTextChanged: planModel.feedback = text
                    onSubmitted: planModel.send()
                }
            }

            Row {
                spacing: 7

                SecondaryButton {
                    objectName: "cancelFeedback"
                    label: "Cancel"
                    onClicked: planModel.cancelFeedback()
                }

                PrimaryButton {
                    objectName: "sendFeedback"
                    label: "Send"
                    icon: "arrow.up"
                    signalColour: root.signalColour
                    onClicked: planModel.send()
                }
            }
        }
    }

    Component {
        id: approveControl

        PlanApproveControl {
            objectName: "approveControl"
        }
    }

    Component {
        id: requestChangesButton

        SecondaryButton {
            objectName: "requestChanges"
            label: "Request changes"
            icon: "pencil"
        }
    }

    Component {
        id: jumpButton

        SecondaryButton {
            objectName: "jumpButton"
            label: "Jump"
            icon: "arrow.up.forward"
        }
    }
}
