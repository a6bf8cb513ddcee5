import QtQuick
import Brimlatch.Latch

// A request's answer buttons, flowing onto new lines as the panel narrows:
// give it the full width; the buttons start at the leading edge, with
// `spacing` between buttons and between lines.
ChipFlowLayout {
    property string name

    probe: name
    lineSpacing: spacing
}
