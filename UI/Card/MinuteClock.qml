import QtQuick

// Ticks on every minute of the wall clock: elapsed times ("5 min ago") are
// redrawn once a minute, never in between.
Timer {
    id: root

    signal ticked

    interval: 60000 - (Date.now() % 60000)
    running: true
    repeat: true
    onTriggered: {
        interval = 60000;
        root.ticked();
    }
}
