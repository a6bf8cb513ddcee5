import QtQuick
import Brimlatch.Latch

// A state's word in its colour, or in the lit tile's ink on a lit tile.
LatchText {
    property string word
    property color colour: Latch.text1

    text: word
    textStyle: TextStyle.Callout
    weight: Font.Bold
    Latch.signalColour: colour
    color: Latch.signalInk
    maximumLineCount: 1
}
