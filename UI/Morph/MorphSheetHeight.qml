import QtQuick
import Brimlatch.Latch
import Brimlatch.Morph

// The sheet's height while a card grows into its page: from the list's
// height to the page's with the progress, once both are measured; otherwise
// the sheet keeps its own. Bind the sheet's height to `height`.
QtObject {
    property real progress: 0
    property real list: 0
    property real page: 0
    property bool hasPage: false
    // The height the sheet takes of itself.
    property real natural: 0
    readonly property var fixed: MorphCurves.sheetHeight(progress, list, page, hasPage)
    readonly property real height: fixed === undefined ? natural : fixed
}
