import QtQuick
import Brimlatch.Latch
import Brimlatch.Edge

// An edge-mode panel's one dark surface glued to the screen edge: the strip
// while collapsed, the peek or the open panel beside it otherwise, its
// outline springing between them; a faint hairline at the strip's place
// while the bar is concealed, and the hover label over everything.
Item {
    id: root

    // The screen's edge strip.
    property EdgeStripSource strip
    // The open panel's content (the header row and the sheet), laid out by
    // the host to the surface's size.
    default property alias openContent: contentHolder.data
    // Builds the companion of the strip's companion slot, and the director
    // it is given.
    property Component stripCompanion: null
    property var stripCompanionDirector: null
    readonly property bool reduceMotion: Latch.reduceMotion
    readonly property int springKind: root.strip.collapsed ? NotchMotion.Close : NotchMotion.EdgeOpen
    readonly property real springResponse: NotchMotion.springResponse(springKind, LatchSettings.motionSpeed)
    readonly property real springDamping: NotchMotion.springDamping(springKind)
    readonly property rect target: root.strip.surface

    function follow(driver: SpringDriver, value: real) {
        driver.response = root.springResponse;
        driver.dampingFraction = root.springDamping;
        if (root.reduceMotion)
            driver.jumpTo(value);
        else
            driver.target = value;
    }

    onTargetChanged: {
        follow(leftSpring, target.x);
        follow(topSpring, target.y);
        follow(widthSpring, target.width);
        follow(heightSpring, target.height);
    }
    Component.onCompleted: {
        leftSpring.jumpTo(target.x);
        topSpring.jumpTo(target.y);
        widthSpring.jumpTo(target.width);
        heightSpring.jumpTo(target.height);
        flareSpring.jumpTo(root.strip.flare);
        radiusSpring.jumpTo(root.strip.radius);
    }

    Connections {
        function onFlareChanged() {
            root.follow(flareSpring, root.strip.flare);
        }

        function onRadiusChanged() {
            root.follow(radiusSpring, root.strip.radius);
        }

        target: root.strip
    }

    SpringDriver {
        id: leftSpring
    }

    SpringDriver {
        id: topSpring
    }

    SpringDriver {
        id: widthSpring
    }

    // 1 concealed, 0 shown: the surface and the hairline fade with the open
    // spring. The first state is taken at once.
    SpringDriver {
        id: concealSpring

        objectName: "concealSpring"
        response: NotchMotion.springResponse(NotchMotion.Open, LatchSettings.motionSpeed)
        dampingFraction: NotchMotion.springDamping(NotchMotion.Open)
        target: root.strip.concealed ? 1 : 0
        Component.onCompleted: jumpTo(target)
    }

    SpringDriver {
        id: heightSpring
    }

    SpringDriver {
        id: flareSpring
    }

    SpringDriver {
        id: radiusSpring
    }

    Rectangle {
        objectName: "hairline"
        x: root.strip.hairline.x
        y: root.strip.hairline.y
        width: root.strip.hairline.width
        height: root.strip.hairline.height
        radius: 1
        // The environment the container already reads.
        color: root.Latch.text3
        opacity: 0.35 * Math.max(0, Math.min(1, concealSpring.value))
        enabled: false
    }

    Item {
        id: surface

        objectName: "surface"
        x: leftSpring.value
        y: topSpring.value
        width: widthSpring.value
        height: heightSpring.value
        opacity: 1 - Math.max(0, Math.min(1, concealSpring.value))
        enabled: !root.strip.concealed

        // Cast towards the screen's interior while the panel peeks or opens.
        SoftShadow {
            objectName: "surfaceShadow"
            x: -spread
            y: -spread
            width: parent.width + 2 * spread
            height: parent.height + 2 * spread
            enabled: false
            shape: SoftShadow.EdgeSpine
            flare: flareSpring.value
            cornerRadius: radiusSpring.value
            leftEdge: root.strip.left
            offsetX: root.strip.left ? 6 : -6
            blurRadius: 16
            shadowOpacity: 0.55
            opacity: root.strip.collapsed ? 0 : 1
            visible: opacity > 0

            Behavior on opacity  {
                NumberAnimation {
                    duration: LatchMotion.contentDuration
                    easing.type: LatchMotion.contentEasing
                }
            }
        }

        EdgeSpine {
            objectName: "spine"
            anchors.fill: parent
            flare: flareSpring.value
            radius: radiusSpring.value
            leftEdge: root.strip.left
            colour: root.strip.collapsed ? "black" : LatchPalette.sheet
        }

        EdgeStrip {
            objectName: "strip"
            width: parent.width
            height: parent.height
            strip: root.strip
            companion: root.stripCompanion
            companionDirector: root.stripCompanionDirector
            opacity: root.strip.collapsed ? 1 : 0
            enabled: root.strip.collapsed
            onMenuRequested: (x, y) => {
                menu.x = root.strip.left ? x : Math.max(0, x - menu.width);
                menu.y = Math.max(0, Math.min(root.height - menu.height, y));
                root.strip.showMenu(Qt.rect(menu.x, menu.y, menu.width, menu.height));
            }

            Behavior on opacity  {
                NumberAnimation {
                    duration: LatchMotion.contentDuration
                    easing.type: LatchMotion.contentEasing
                }
            }
        }

        // The spine once more, drawn only into the texture that clips the
        // open content to the surface's outline.
        EdgeSpine {
            id: contentMaskShape

            anchors.fill: parent
            flare: flareSpring.value
            radius: radiusSpring.value
            leftEdge: root.strip.left
            colour: "white"
            visible: contentHolder.clipsToOutline
        }

        ShaderEffectSource {
            id: contentMaskSource

            width: 0
            height: 0
            sourceItem: contentMaskShape
            hideSource: true
        }

        Item {
            id: contentHolder

            // Where shaders run the clip follows the outline; elsewhere it
            // stays the rectangle.
            readonly property bool clipsToOutline: visible && GraphicsInfo.api !== GraphicsInfo.Software && GraphicsInfo.api !== GraphicsInfo.Unknown

            objectName: "openContent"
            anchors.fill: parent
            clip: true
            visible: !root.strip.collapsed
            layer.enabled: contentHolder.clipsToOutline
            layer.effect: ShapeClipEffect {
                // Qt 6.4 neither sees nor compiles the file's ids inside a layer effect; they resolve at run time.
                mask: contentMaskSource // qmllint disable unqualified compiler
            }
        }

        MouseArea {
            objectName: "peekCatcher"
            anchors.fill: parent
            visible: root.strip.peeking
            onClicked: root.strip.activate()
        }
    }

    EdgeStripLabel {
        strip: root.strip
    }

    // A click anywhere else in the panel puts the menu away (the panel's
    // owner puts it away on a press outside the panel).
    MouseArea {
        anchors.fill: parent
        visible: menu.visible
        // Two distinct flags added are their union; Qt 6.4 compiles no "|".
        acceptedButtons: Qt.LeftButton + Qt.RightButton
        onPressed: root.strip.hideMenu()
    }

    EdgeStripMenu {
        id: menu

        objectName: "menu"
        visible: root.strip.menuShown
        strip: root.strip
        onDismissed: root.strip.hideMenu()
    }
}
