import QtQuick
import Brimlatch.Latch
import Brimlatch.Requests

// A card's status text as the hand-over shows it: made with the status of
// one ask (SessionCardModel.statusView) and kept with it while it leaves.
StatusText {
    id: root

    // { key, handsOver, richText, words, lineLimit, primary, card }
    property var value: null

    richText: value ? value.richText : ""
    words: value ? value.words : ""
    lineLimit: value ? value.lineLimit : 0
    color: value && value.primary === false ? Latch.text2 : Latch.text1
    onLinkActivated: link => {
        if (root.value && root.value.card)
            root.value.card.openLink(link);
    }
}
