import QtQuick
import Brimlatch.Latch
import Brimlatch.Notch

// The body of a peeking or open panel. Peeking, it shows the usage notice or
// else a peek of the session that wants attention; open, the session list
// (or a spotlight of a few sessions) with the open conversation's page laid
// over it. The session rows, cards, peek, notice and page are simple
// stand-ins until their own views arrive.
Item {
    id: root

    required property NotchContainerModel panel
    property real bodyInset: 12
    readonly property real bodyWidth: width - 2 * bodyInset
    readonly property int content: panel.sheetContent
    readonly property bool pageMounted: content === NotchContainerModel.Main && panel.showsConversation

    implicitHeight: content === NotchContainerModel.Nothing ? 0 : (pageMounted ? page.implicitHeight : body.implicitHeight) + 12

    Column {
        id: body

        objectName: "sheetBody"
        x: root.bodyInset
        width: root.bodyWidth
        spacing: 6
        opacity: root.pageMounted ? 0 : 1
        enabled: !root.pageMounted

        LatchText {
            objectName: "usageNotice"
            visible: root.content === NotchContainerModel.UsageNotice
            width: parent.width
            text: "Usage notice"
            textStyle: TextStyle.Body
            color: LatchPalette.text1
        }

        LatchText {
            objectName: "attentionPeek"
            visible: root.content === NotchContainerModel.AttentionPeek
            width: parent.width
            text: root.panel.peekTitle
            textStyle: TextStyle.Body
            weight: Font.DemiBold
            color: LatchPalette.text1
        }

        Column {
            objectName: "spotlight"
            visible: root.content === NotchContainerModel.Main && root.panel.showsSpotlight
            width: parent.width
            spacing: 6

            Repeater {
                model: root.content === NotchContainerModel.Main ? root.panel.spotlightCards : []

                delegate: Rectangle {
                    required property string modelData

                    objectName: "spotlightCard"
                    width: parent.width
                    height: 56
                    radius: 12
                    color: LatchPalette.tile

                    LatchText {
                        x: 14
                        anchors.verticalCenter: parent.verticalCenter
                        text: parent.modelData
                        textStyle: TextStyle.TileTitle
                        color: LatchPalette.text1
                    }
                }
            }

            ShowAllRow {
                objectName: "showAllRow"
                x: -root.bodyInset
                width: root.width
                label: root.panel.showAllLabel
                tally: root.panel.tally
                onActivated: root.panel.showAll()
            }
        }

        Column {
            objectName: "sessionList"
            visible: root.content === NotchContainerModel.Main && !root.panel.showsSpotlight
            width: parent.width
            spacing: 6

            Repeater {
                model: root.content === NotchContainerModel.Main && !root.panel.showsSpotlight ? root.panel.rows : []

                delegate: Rectangle {
                    required property var modelData

                    objectName: "sessionRow"
                    width: parent.width
                    height: 44
                    radius: 12
                    color: LatchPalette.tile

                    LatchText {
                        x: 14
                        anchors.verticalCenter: parent.verticalCenter
                        text: parent.modelData.title
                        textStyle: TextStyle.TileTitle
                        color: LatchPalette.text1
                    }
                }
            }
        }
    }

    Rectangle {
        id: page

        objectName: "conversationPage"
        x: root.bodyInset
        width: root.bodyWidth
        visible: root.pageMounted
        implicitHeight: 160
        height: implicitHeight
        radius: 12
        color: LatchPalette.tile

        LatchText {
            x: 14
            y: 12
            text: root.panel.conversationTitle
            textStyle: TextStyle.PageTitle
            color: LatchPalette.text1
        }
    }
}
