import QtQuick

// A code block's long text, chunk by chunk: only the chunks in view (and a
// little around them) are made and laid out, however long the text.
ListView {
    id: root

    // The text's chunks, in order.
    property var chunks: []
    property bool prompt: false
    property bool monospaced: true

    topMargin: 9
    bottomMargin: 9
    boundsBehavior: Flickable.StopAtBounds
    model: chunks.map((text, index) => ({
                    "text": text,
                    "prompt": root.prompt,
                    "first": index === 0,
                    "monospaced": root.monospaced
                }))

    delegate: CodeRow {
        required property var modelData

        x: 12
        width: parent ? parent.width - 24 : 0
        text: modelData.text
        prompt: modelData.prompt
        showsPrompt: modelData.first
        monospaced: modelData.monospaced
    }
}
