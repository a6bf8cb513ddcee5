import QtQuick
import Brimlatch.Latch
import Brimlatch.Card

// A session's state as a chip: a lit badge for a session that needs the
// user or asks, its state word while it works, failed or just finished, and
// its quiet words (with how long ago) once it rests.
Item {
    id: root

    property int rowState: 6
    // The state words' label and their joined text ("Done · 3 min ago").
    property string label
    property string words
    readonly property int chipStyle: CardKit.chipStyle(rowState)

    implicitWidth: chipStyle === 0 ? badge.implicitWidth : chipStyle === 1 ? word.implicitWidth : plain.implicitWidth
    implicitHeight: chipStyle === 0 ? badge.implicitHeight : chipStyle === 1 ? word.implicitHeight : plain.implicitHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: chipStyle === 0 ? badge.word : chipStyle === 1 ? root.label : root.words

    Rectangle {
        objectName: "chipBadge"
        visible: root.chipStyle === 0
        width: badge.width
        height: badge.height
        radius: height / 2
        color: CardKit.rowColour(root.rowState)
        Latch.litTile: CardKit.rowColour(root.rowState)

        TileBadge {
            id: badge

            word: root.rowState === 0 ? "Needs you" : "Question"
            symbol: CardKit.chipSymbol(root.rowState)
        }
    }

    TileStateWord {
        id: word

        objectName: "chipWord"
        visible: root.chipStyle === 1
        word: root.label
        colour: CardKit.rowColour(root.rowState)
    }

    LatchText {
        id: plain

        objectName: "chipWords"
        visible: root.chipStyle === 2
        text: root.words
        textStyle: TextStyle.Footnote
        color: Latch.text3
        maximumLineCount: 1
    }
}
