#include "PlainText.hpp"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace brimlatch::conversation {

using latch::TextStyle;

namespace {

int laidOutLines(QTextDocument& document) {
    document.documentLayout()->documentSize();
    int count = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (const QTextLayout* layout = block.layout())
            count += layout->lineCount();
    }
    return count;
}

// Where the laid-out line `index` starts, counted over every paragraph; the
// text's length when there are not that many lines.
int lineStart(QTextDocument& document, int index) {
    document.documentLayout()->documentSize();
    int seen = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        const int count = layout ? layout->lineCount() : 0;
        if (index < seen + count)
            return block.position() + layout->lineAt(index - seen).textStart();
        seen += count;
    }
    return document.characterCount() - 1;
}

}  // namespace

PlainText::PlainText(QObject* parent) : QObject(parent) {}

int PlainText::magnification() const {
    return TextStyle::magnification(TextStyle::size(style_, scale_));
}

void PlainText::write(QTextDocument& document, const QString& text, Style style, double scale,
                      int weight) {
    const TextStyle::ScaledFont font = TextStyle::font(style, scale, weight);
    document.clear();
    document.setDefaultFont(font.font);
    document.setDocumentMargin(0);
    QTextCursor cursor(&document);
    // One edit: a view over the document lays it out again after each
    // edit, and the line height below is set block by block.
    cursor.beginEditBlock();
    // Line feeds become paragraphs; everything else stays as written.
    cursor.insertText(text);
    QTextBlockFormat block;
    block.setLineHeight(TextStyle::lineStep(style, scale) * font.magnification,
                        QTextBlockFormat::FixedHeight);
    cursor.select(QTextCursor::Document);
    cursor.mergeBlockFormat(block);
    cursor.endEditBlock();
}

QString PlainText::limited(const QString& text, Style style, double scale, int weight, double width,
                           int lines) {
    if (lines <= 0 || width <= 0)
        return text;
    QTextDocument scratch;
    QTextOption option = scratch.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    scratch.setDefaultTextOption(option);
    auto layOut = [&](const QString& candidate) {
        write(scratch, candidate, style, scale, weight);
        scratch.setTextWidth(width);
    };
    layOut(text);
    if (laidOutLines(scratch) <= lines)
        return text;
    // A beginning that reaches past the start of the line after the last
    // allowed one has too many lines whatever follows it.
    const QString ellipsis = QStringLiteral("\u2026");
    int low = 0;
    int high = std::min<int>(int(text.size()), lineStart(scratch, lines + 1));
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        layOut(text.left(middle) + ellipsis);
        if (laidOutLines(scratch) <= lines)
            low = middle;
        else
            high = middle - 1;
    }
    // Never half of a surrogate pair.
    if (low > 0 && text.at(low - 1).isHighSurrogate())
        --low;
    return text.left(low) + ellipsis;
}

void PlainText::componentComplete() {
    building_ = false;
    rewrite();
}

void PlainText::rewrite() {
    if (building_)
        return;
    QString shown = limited(text_, style_, scale_, weight_, width_, lines_);
    const bool moved = shown != shown_;
    shown_ = std::move(shown);
    if (document_)
        write(*document_->textDocument(), shown_, style_, scale_, weight_);
    if (moved)
        Q_EMIT shownChanged();
}

void PlainText::setDocument(QQuickTextDocument* document) {
    if (document_ == document)
        return;
    document_ = document;
    rewrite();
    Q_EMIT inputsChanged();
}

void PlainText::setText(const QString& text) {
    if (text_ == text)
        return;
    text_ = text;
    rewrite();
    Q_EMIT inputsChanged();
}

void PlainText::setTextStyle(Style style) {
    if (style_ == style)
        return;
    style_ = style;
    rewrite();
    Q_EMIT inputsChanged();
}

void PlainText::setWeight(int weight) {
    if (weight_ == weight)
        return;
    weight_ = weight;
    rewrite();
    Q_EMIT inputsChanged();
}

void PlainText::setScale(double scale) {
    if (scale_ == scale)
        return;
    scale_ = scale;
    rewrite();
    Q_EMIT inputsChanged();
}

void PlainText::setLines(int lines) {
    if (lines_ == lines)
        return;
    lines_ = lines;
    rewrite();
    Q_EMIT inputsChanged();
}

void PlainText::setWidth(double width) {
    if (width_ == width)
        return;
    width_ = width;
    // Without a limit the width changes nothing the document holds.
    if (lines_ > 0)
        rewrite();
    Q_EMIT widthChanged();
}

}  // namespace brimlatch::conversation
