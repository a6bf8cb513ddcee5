import QtQuick

// One piece of a tool call's detail, handed its values by its loader.
Item {
    property var piece: ({})
}
