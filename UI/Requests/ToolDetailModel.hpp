// What a waiting tool call will do, as the pieces the tool-call detail view
// draws in order: the risk note, then captions, code blocks, diffs, the
// options of a question, the MCP chip and the parameter grid. Every block is
// bounded: code blocks by their line maximum (and scroll), captions and
// parameter values by two lines, an edit by three hunks of at most eight
// lines a side. The view only draws what this lists.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Payload/ToolDetail.hpp"

namespace brimlatch::requests {

class ToolDetailModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a card's model holds the detail of its request")

    // The note over the call, or "".
    Q_PROPERTY(QString riskNote READ riskNote NOTIFY changed)
    // The pieces in order, each a map with "type" ("caption", "code", "diff",
    // "options", "chip", "parameters") and the piece's values. A code block
    // also lists its text in "chunks", each laid out on its own.
    Q_PROPERTY(QVariantList pieces READ pieces NOTIFY changed)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY changed)
    // The request shown, and whether it hands over from the one before.
    Q_PROPERTY(QString key READ key NOTIFY changed)
    Q_PROPERTY(bool handsOver READ handsOver NOTIFY changed)
    // All of the above in one value for the hand-over: key, handsOver,
    // strength (0.38 for an answered request, else 1), riskNote, pieces.
    Q_PROPERTY(QVariantMap view READ view NOTIFY changed)

  public:
    /// One piece of the view.
    struct Piece {
        enum class Type { caption, code, diff, options, chip, parameters };
        struct Row {
            std::string first;   // diff: the sign; options: the number; parameters: the key
            std::string second;  // the line, the option's label, the value
            std::optional<std::string> third;  // an option's detail
            bool removed = false;              // a diff row's side
            friend bool operator==(const Row&, const Row&) = default;
        };
        /// A stretch of `text`: its first byte and its length.
        struct Span {
            std::size_t start = 0;
            std::size_t length = 0;
            friend bool operator==(const Span&, const Span&) = default;
        };
        Type type = Type::caption;
        std::string text;
        /// Code blocks: the lines shown before the block scrolls, the
        /// monospaced style, the "$" prompt, and the chunks of the text.
        int lines = 0;
        bool monospaced = true;
        bool prompt = false;
        std::vector<Span> chunks;
        std::vector<Row> rows;
        friend bool operator==(const Piece&, const Piece&) = default;
    };

    /// A code block's greatest height for a number of lines.
    static double codeHeight(int lines) { return lines * 17.5 + 18; }
    /// The most bytes and lines of one chunk of a code block.
    static constexpr std::size_t chunkBytes = 4096;
    static constexpr std::size_t chunkLines = 64;
    /// A code block's text cut into chunks, so that a view lays out only
    /// the chunks it shows however long the text: whole lines while they
    /// fit, the line feed between two chunks left out; a line longer than a
    /// chunk is cut after a space or tab in its last half, else at the last
    /// character that fits. A text within one chunk is that one chunk.
    static std::vector<Piece::Span> chunksOf(std::string_view text);
    /// The lines of one side of a hunk: split at every line feed (empty
    /// pieces kept), the first 8.
    static std::vector<std::string> diffLines(std::string_view text);
    /// The pieces of a detail; `previewLines` lowers (never raises) the
    /// code blocks' line maxima.
    static std::vector<Piece> piecesOf(const ToolDetail& detail, std::optional<int> previewLines);
    /// The note the card shows over the call: none for a write on another
    /// machine, whose path names a file there, not the local one.
    static std::optional<std::string> riskNoteOf(const ToolDetail& detail, bool onAnotherMachine);

    explicit ToolDetailModel(QObject* parent = nullptr) : QObject(parent) {}

    /// Shows `detail` (none: nothing) as the request named `key`, whose
    /// view is made anew when the key changes, handing over from the one
    /// before when `handsOver`, dimmed when it is `answered`. Tells the view
    /// only when something of this changed; the risk note is asked again
    /// every time.
    void show(const std::optional<ToolDetail>& detail, std::optional<int> previewLines,
              bool onAnotherMachine, const std::string& key = "status", bool handsOver = false,
              bool answered = false);

    QString riskNote() const { return QString::fromStdString(riskNote_.value_or("")); }
    QVariantList pieces() const;
    bool isEmpty() const { return pieces_.empty() && !riskNote_; }
    QString key() const { return QString::fromStdString(key_); }
    bool handsOver() const { return handsOver_; }
    QVariantMap view() const;
    const std::vector<Piece>& pieceList() const { return pieces_; }

  Q_SIGNALS:
    void changed();

  private:
    std::optional<std::string> riskNote_;
    std::vector<Piece> pieces_;
    std::string key_ = "status";
    bool handsOver_ = false;
    bool answered_ = false;
    // What the pieces were made from.
    std::optional<ToolDetail> shown_;
    std::optional<int> shownPreview_;
    bool shownElsewhere_ = false;
};

}  // namespace brimlatch::requests
