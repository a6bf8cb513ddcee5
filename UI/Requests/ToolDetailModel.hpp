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
    // "options", "chip", "parameters") and the piece's values.
    Q_PROPERTY(QVariantList pieces READ pieces NOTIFY changed)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY changed)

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
        Type type = Type::caption;
        std::string text;
        /// Code blocks: the lines shown before the block scrolls, the
        /// monospaced style, the "$" prompt.
        int lines = 0;
        bool monospaced = true;
        bool prompt = false;
        std::vector<Row> rows;
        friend bool operator==(const Piece&, const Piece&) = default;
    };

    /// A code block's greatest height for a number of lines.
    static double codeHeight(int lines) { return lines * 17.5 + 18; }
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

    /// Shows `detail` (none: nothing). Tells the view only when what it
    /// shows changed; the risk note is asked again every time.
    void show(const std::optional<ToolDetail>& detail, std::optional<int> previewLines,
              bool onAnotherMachine);

    QString riskNote() const { return QString::fromStdString(riskNote_.value_or("")); }
    QVariantList pieces() const;
    bool isEmpty() const { return pieces_.empty() && !riskNote_; }
    const std::vector<Piece>& pieceList() const { return pieces_; }

  Q_SIGNALS:
    void changed();

  private:
    std::optional<std::string> riskNote_;
    std::vector<Piece> pieces_;
};

}  // namespace brimlatch::requests
