import QtQuick
import Brimlatch.Requests

// The ask area of a card: one view of `content` per request shown. Each view
// is made with the `value` of its request and follows it while the request
// stays; a value with another `key` makes a new view. When the value says it
// `handsOver` (an answered request gives way to the next), the old view
// leaves to the left and, once it has gone, the new one slides in from the
// right; otherwise the new view simply takes the old one's place.
// The key travels in the value so that a view is never shown the next
// request's words: the old view keeps the value it last had, whatever order
// the card's bindings are updated in. So does the strength a view is drawn
// at (`strength`, 1 when absent; an answered request is dimmed): an answered
// view leaves as dim as it stood, never lit up again for its way out.
Item {
    id: root

    // The root item of `content` has `property var value`.
    property Component content: null
    // { key, handsOver, … }: the shown request's identity, whether it hands
    // over from the one before, and whatever its view reads.
    property var value
    // The view of the request shown now (a leaving one is no longer it).
    readonly property Item currentItem: shown.item

    implicitWidth: currentItem ? currentItem.implicitWidth : 0
    implicitHeight: currentItem ? currentItem.implicitHeight : 0

    function keyOf(value: var): var {
        return value === undefined || value === null ? undefined : value.key;
    }

    function strengthOf(value: var): real {
        return value === undefined || value === null || value.strength === undefined ? 1 : value.strength;
    }

    function stopEntering() {
        const running = shown.entering;
        shown.entering = null;
        if (running) {
            running.stop();
            running.destroy();
        }
    }

    // Takes a view off the stage at once; it is deleted later.
    function drop(view: var) {
        view.visible = false;
        view.parent = null;
        view.destroy();
    }

    function clear() {
        root.stopEntering();
        if (shown.item)
            root.drop(shown.item);
        shown.item = null;
    }

    function follow() {
        if (!shown.ready)
            return;
        const value = root.value;
        const old = shown.item;
        if (!root.content || value === undefined || value === null) {
            root.clear();
            return;
        }
        if (old && root.keyOf(old.value) === root.keyOf(value)) {
            old.value = value;
            // An entering view takes its strength when it has come in.
            if (!shown.entering)
                old.opacity = root.strengthOf(value);
            return;
        }
        const handsOver = old !== null && value.handsOver === true;
        const next = root.content.createObject(root, {
                "value": value,
                "x": handsOver ? RequestMarks.handOverShift : 0,
                "opacity": handsOver ? 0 : root.strengthOf(value)
            });
        if (!next)
            return;
        next.width = Qt.binding(() => root.width);
        if (!old) {
            shown.item = next;
            return;
        }
        if (!handsOver) {
            root.clear();
            shown.item = next;
            return;
        }
        // The old view leaves from wherever its own entry had brought it.
        root.stopEntering();
        old.enabled = false;
        const leave = leaving.createObject(root, {
                "item": old
            });
        // An animation also finishes when it is stopped, or when the hand-over
        // goes away under it, taking its views and animations with it.
        leave.finished.connect(() => {
                if (!shown || !shown.ready)
                    return;
                if (old) {
                    old.visible = false;
                    old.parent = null;
                    old.destroy();
                }
                if (leave)
                    leave.destroy();
            });
        leave.start();
        shown.item = next;
        const enter = entering.createObject(root, {
                "item": next,
                "strength": root.strengthOf(value)
            });
        enter.finished.connect(() => {
                if (!shown || !shown.ready)
                    return;
                if (shown.entering === enter)
                    shown.entering = null;
                if (next && shown.item === next)
                    next.opacity = root.strengthOf(next.value);
                if (enter)
                    enter.destroy();
            });
        shown.entering = enter;
        enter.start();
    }

    onValueChanged: follow()
    onContentChanged: {
        clear();
        follow();
    }
    Component.onCompleted: {
        shown.ready = true;
        follow();
    }
    Component.onDestruction: {
        shown.ready = false;
        clear();
    }

    QtObject {
        id: shown

        property bool ready: false
        // The view shown now (its root has `value`).
        property var item: null
        property Animation entering: null
    }

    Component {
        id: entering

        SequentialAnimation {
            id: enter

            property Item item
            property real strength: 1

            // The wait is an animation that holds the view where it starts
            // rather than a pause: Qt times a stretch of nothing but pauses
            // on the wall clock instead of the animation clock, which then no
            // longer decides when the view moves.
            NumberAnimation {
                target: enter.item
                property: "x"
                from: RequestMarks.handOverShift
                to: RequestMarks.handOverShift
                duration: RequestMarks.handOverInDelay
            }

            ParallelAnimation {
                NumberAnimation {
                    target: enter.item
                    property: "x"
                    to: 0
                    duration: RequestMarks.handOverInDuration
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: RequestMarks.easeOut
                }

                NumberAnimation {
                    target: enter.item
                    property: "opacity"
                    to: enter.strength
                    duration: RequestMarks.handOverInDuration
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: RequestMarks.easeOut
                }
            }
        }
    }

    Component {
        id: leaving

        ParallelAnimation {
            id: leave

            property Item item

            NumberAnimation {
                target: leave.item
                property: "x"
                to: -RequestMarks.handOverShift
                duration: RequestMarks.handOverOutDuration
                easing.type: Easing.BezierSpline
                easing.bezierCurve: RequestMarks.easeIn
            }

            NumberAnimation {
                target: leave.item
                property: "opacity"
                to: 0
                duration: RequestMarks.handOverOutDuration
                easing.type: Easing.BezierSpline
                easing.bezierCurve: RequestMarks.easeIn
            }
        }
    }
}
