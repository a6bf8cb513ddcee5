import QtQuick
import Brimlatch.Card
import Brimlatch.Edge
import Brimlatch.Latch

// The collapsed edge strip: one dash per session when thin (twelve at most,
// three dots for the rest), the agents' marks when detailed. A press opens
// the panel, a drag moves the strip; a strip left unchanged for ten minutes
// dims until it is touched.
Item {
    id: root

    // The screen's edge strip.
    property EdgeStripSource strip
    property real pressY: 0
    // Builds the companion of the strip's companion slot, 40 by 26, and
    // the director it is given as its "director".
    property Component companion: null
    property var companionDirector: null

    // A right click asks for the menu at this point of the window.
    signal menuRequested(real x, real y)

    opacity: root.strip.opacity
    Accessible.role: Accessible.Button
    Accessible.name: root.strip.accessibilityLabel
    Accessible.onPressAction: root.strip.activate()
    Component.onDestruction: root.strip.hidden()

    Behavior on opacity  {
        NumberAnimation {
            duration: LatchMotion.contentDuration
            easing.type: LatchMotion.contentEasing
        }
    }

    Column {
        id: thin

        objectName: "thin"
        anchors.horizontalCenter: parent.horizontalCenter
        topPadding: 14
        spacing: 5
        visible: !root.strip.showsDetails

        Repeater {
            model: root.strip.dashes

            delegate: Rectangle {
                // The session the dash stands for.
                required property string sessionID
                required property color colour
                required opacity

                objectName: "dash"
                width: 3
                height: 12
                radius: 1.5
                color: colour
            }
        }

        Column {
            objectName: "more"
            width: 3
            height: 12
            spacing: 2
            visible: root.strip.more > 0
            Accessible.role: Accessible.StaticText
            Accessible.name: root.strip.moreLabel

            Repeater {
                model: 3

                delegate: Rectangle {
                    width: 2.5
                    height: 2.5
                    radius: 1.25
                    color: Latch.text3
                }
            }
        }
    }

    Column {
        objectName: "details"
        anchors.horizontalCenter: parent.horizontalCenter
        topPadding: 18
        spacing: 12
        visible: root.strip.showsDetails

        Repeater {
            model: root.strip.marks

            delegate: Column {
                id: mark

                required property string brand
                required property int waiting
                required property int countKind
                required height
                required property color tone
                required property bool showsCount

                objectName: "mark:" + brand
                width: 40
                spacing: 2

                // The agent's icon in the mark's tone: white while its
                // brand waits on the user, else grey.
                AgentIcon {
                    objectName: "icon"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 18
                    height: 18
                    brand: mark.brand
                    tone: mark.tone
                }

                // The waiting count, without the kind's symbol.
                WaitingCount {
                    objectName: "count"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: mark.showsCount
                    count: mark.waiting
                    kind: mark.countKind
                    showsSymbol: false
                }
            }
        }

        LatchText {
            objectName: "folded"
            width: 40
            height: 14
            visible: text.length > 0
            text: root.strip.foldedText
            textStyle: TextStyle.Footnote
            weight: Font.DemiBold
            color: Latch.text3
            horizontalAlignment: Text.AlignHCenter
            Accessible.name: root.strip.foldedLabel
        }

        LatchSymbol {
            objectName: "moon"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.strip.isSnoozed
            name: "moon"
            size: 10
            height: 12
            colour: Latch.text3
        }

        // The companion, as the host builds it.
        Loader {
            id: companionLoader

            objectName: "companion"
            visible: root.strip.hasCompanion
            width: 40
            height: 26
            active: visible && root.companion !== null
            sourceComponent: root.companion
        }

        Binding {
            target: companionLoader.item
            property: "director"
            value: root.companionDirector
            when: companionLoader.item !== null
        }
    }

    MouseArea {
        anchors.fill: parent
        // Two distinct flags added are their union; Qt 6.4 compiles no "|".
        acceptedButtons: Qt.LeftButton + Qt.RightButton
        onPressed: mouse => {
            const point = root.mapToItem(null, mouse.x, mouse.y);
            if (mouse.button === Qt.RightButton) {
                root.menuRequested(point.x, point.y);
                return;
            }
            root.pressY = point.y;
            root.strip.press(root.pressY, root.pressY);
        }
        onPositionChanged: mouse => {
            if (mouse.buttons & Qt.LeftButton)
                root.strip.press(root.pressY, root.mapToItem(null, mouse.x, mouse.y).y);
        }
        onReleased: mouse => {
            if (mouse.button === Qt.LeftButton)
                root.strip.release();
        }
        // The strip went away under a held button: the gesture ends as a
        // release elsewhere would.
        onCanceled: root.strip.cancel()
    }
}
