import QtQuick
import Brimlatch.Latch

// A one-line footnote text; no background.
LatchText {
    // A colour, or undefined for ink text3.
    property var textColour: undefined

    textStyle: TextStyle.Footnote
    color: textColour !== undefined ? textColour : Latch.text3
    maximumLineCount: 1
    elide: Text.ElideRight
}
