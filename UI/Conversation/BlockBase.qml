import QtQuick
import Brimlatch.Latch
import Brimlatch.Conversation

// What every markdown block view takes from the view that holds it.
Item {
    property var block: ({})
    property int textStyle: TextStyle.Prose
    property color textColour: Latch.text1
    property string linkFolder
    property PathLinkChecks checks: null
    // Where the page keeps what a code block shows (its unfolding, "Copied"),
    // under this block's key; none outside a page.
    property RowStateStore store: null
    property string stateKey

    signal linkActivated(string link)
}
