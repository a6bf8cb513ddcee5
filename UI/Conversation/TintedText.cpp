/*
 * Rebuilds a text document from code, language, mark and scale. Each setter stores its value,
 * calls rewrite and then signals, so listeners find the document already up to date. Rewrite does
 * nothing while QML is still setting properties or when there is no document; otherwise it passes
 * the stored inputs to write, which replaces the whole content.
 */
#include "TintedText.hpp"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "Conversation/Prose/SyntaxTint.hpp"
#include "Core/Text/Graphemes.hpp"
#include "UI/Latch/Palette.hpp"
#include "UI/Latch/TextStyle.hpp"

namespace brimlatch::conversation {

using latch::Palette;
using latch::TextStyle;

namespace {

QColor tokenColour(SyntaxTint::Token token) {
    switch (token) {
        case SyntaxTint::Token::plain:
            return Palette::syntaxPlain();
        case SyntaxTint::Token::keyword:
            return Palette::syntaxKeyword();
        case SyntaxTint::Token::string:
            return Palette::syntaxString();
        case SyntaxTint::Token::number:
            return Palette::syntaxNumber();
        case SyntaxTint::Token::comment:
            return Palette::syntaxComment();
        case SyntaxTint::Token::type:
            return Palette::syntaxType();
        case SyntaxTint::Token::call:
            return Palette::syntaxCall();
        case SyntaxTint::Token::attribute:
            return Palette::syntaxAttribute();
    }
    // Reached only by a value outside the enumerators; such a token is drawn as plain text.
    return Palette::syntaxPlain();
}

}  // namespace

TintedText::TintedText(QObject* parent) : QObject(parent) {}

int TintedText::magnification() const {
    return TextStyle::magnification(TextStyle::size(TextStyle::Style::Code, scale_));
}

void TintedText::write(QTextDocument& document, const QString& text,
                       const std::optional<std::string>& language, int mark, double scale,
                       int magnification) {
    using Style = TextStyle::Style;
    QFont font = TextStyle::font(Style::Code, scale).font;
    // The size is multiplied before rounding, so 12.5 at magnification 2 gives 25 rather than 26.
    // At least 1, because QFont refuses a pixel size of zero or less.
    font.setPixelSize(
        std::max(1, int(std::lround(TextStyle::size(Style::Code, scale) * magnification))));
    document.clear();
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    QTextCursor cursor(&document);
    // One edit: a view over the document lays it out again after each
    // edit, which for a long output of many spans would take minutes.
    cursor.beginEditBlock();
    QTextCharFormat format;
    format.setFont(font);
    auto insert = [&](const std::string& piece, const QColor& colour) {
        // Touching spans, or a span at the very start, leave an empty gap between them.
        if (piece.empty())
            return;
        format.setForeground(colour);
        cursor.insertText(QString::fromStdString(piece), format);
    };
    // Spans are cut from this UTF-8 string by byte offset, so the offsets must come from the same
    // string, after the mark character is removed.
    std::string source = text.toStdString();
    if ((mark == 1 || mark == 2) && !source.empty()) {
        // A whole grapheme, so a first character of several bytes isn't split; its size in bytes
        // is what erase needs.
        std::string_view first = graphemes::prefix(source, 1);
        insert(std::string(first), mark == 1 ? Palette::green() : Palette::red());
        source.erase(0, first.size());
    }
    // The end of the last span written; the text from there to the next span is plain. For "int x"
    // with a keyword at 0 to 3, the gap is empty, "int" is coloured, and " x" follows as the tail.
    // Spans must come in ascending order without overlap: a begin before this point would make the
    // unsigned length wrap.
    std::size_t at = 0;
    for (const SyntaxTint::Span& span : SyntaxTint::spans(source, language)) {
        insert(source.substr(at, span.begin - at), Palette::syntaxPlain());
        insert(source.substr(span.begin, span.end - span.begin), tokenColour(span.token));
        at = span.end;
    }
    insert(source.substr(at), Palette::syntaxPlain());
    QTextBlockFormat block;
    block.setLineHeight(TextStyle::lineStep(Style::Code, scale) * magnification,
                        QTextBlockFormat::FixedHeight);
    // The line height is merged over the whole document after the inserts, since each newline in
    // the text has started a block of its own.
    cursor.select(QTextCursor::Document);
    cursor.mergeBlockFormat(block);
    cursor.endEditBlock();
}

void TintedText::componentComplete() {
    // Cleared first, because rewrite returns early while it is set.
    building_ = false;
    rewrite();
}

void TintedText::rewrite() {
    if (building_)
        return;
    // The QPointer also reads null once the document has been destroyed.
    if (!document_)
        return;
    std::optional<std::string> language;
    if (!language_.isEmpty())
        language = language_.toStdString();
    write(*document_->textDocument(), text_, language, mark_, scale_, magnification());
}

void TintedText::setDocument(QQuickTextDocument* document) {
    if (document_ == document)
        return;
    document_ = document;
    rewrite();
    Q_EMIT inputsChanged();
}

void TintedText::setText(const QString& text) {
    if (text_ == text)
        return;
    text_ = text;
    rewrite();
    Q_EMIT inputsChanged();
}

void TintedText::setLanguage(const QString& language) {
    if (language_ == language)
        return;
    language_ = language;
    rewrite();
    Q_EMIT inputsChanged();
}

void TintedText::setMark(int mark) {
    if (mark_ == mark)
        return;
    mark_ = mark;
    rewrite();
    Q_EMIT inputsChanged();
}

// Magnification derives from the scale and shares its signal, so bindings to it follow too.
void TintedText::setScale(double scale) {
    if (scale_ == scale)
        return;
    scale_ = scale;
    rewrite();
    Q_EMIT inputsChanged();
}

}  // namespace brimlatch::conversation
