import QtQuick
import Brimlatch.Latch
import Brimlatch.Card

// How long a turn has been working, in the clock style at the text scale.
// It runs while its panel (if any) is open and on screen; its width is the
// widest text's, so the layout never moves as the digits change.
ClockView {
    id: root

    // Seconds since 1970 the clock counts from.
    property alias startedAt: root.since

    font: TextStyle.viewFont(TextStyle.Clock, Latch.textScale, 0)
    ticking: !Latch.presence || Latch.presence.shown
    height: 32 * Latch.textScale
    width: implicitWidth
    Accessible.role: Accessible.StaticText
    Accessible.name: "Working for " + CardKit.workingFor(since)
}
