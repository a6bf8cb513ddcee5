import QtQuick
import Brimlatch.Latch
import Brimlatch.Card
import Brimlatch.Morph

// A card's title row: the title, a machine badge for a session on another
// machine, a "Demo" pill for a demo session; 8 pt apart, centred. The
// badge keeps its room before the title does.
Item {
    id: root

    property string title
    property string machine
    property bool isDemo
    property int textStyle: TextStyle.WorkTitle
    // The card-to-page morph: who owns the title (None reports nothing).
    property int morphOwner: MorphPartReport.None
    property string cardID
    readonly property alias titleItem: titleText
    readonly property bool hasBadge: machine !== ""

    implicitWidth: titleText.implicitWidth + (hasBadge ? 8 + badge.implicitWidth : 0) + (isDemo ? 8 + pill.implicitWidth : 0)
    implicitHeight: Math.max(titleText.implicitHeight, hasBadge ? badge.implicitHeight : 0)

    MorphPartReport {
        id: titleText

        objectName: "headlineTitle"
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, Math.min(implicitWidth, root.width - (root.hasBadge ? 8 + badge.width : 0) - (root.isDemo ? 8 + pill.implicitWidth : 0)))
        part: PanelPresence.Title
        owner: root.morphOwner
        cardID: root.cardID

        LatchText {
            objectName: "cardTitleText"
            width: parent.width
            text: root.title
            textStyle: root.textStyle
            color: Latch.text1
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }

    MachineBadge {
        id: badge

        objectName: "machineBadge"
        visible: root.hasBadge
        x: titleText.width + 8
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, Math.max(0, root.width - (root.isDemo ? 8 + pill.implicitWidth : 0)))
        name: root.machine
    }

    MetaPill {
        id: pill

        objectName: "demoPill"
        visible: root.isDemo
        x: titleText.width + (root.hasBadge ? 8 + badge.width : 0) + 8
        anchors.verticalCenter: parent.verticalCenter
        text: "Demo"
    }
}
