/*
 * Renders one styled text into a Qt text document at an enlarged whole-pixel size. A setter that
 * changes its value rebuilds the entire document through rewrite() and then emits inputsChanged,
 * so the document and magnification() agree by the time the view hears of it.
 */
#include "InlineMarkdown.hpp"

#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

#include "Core/Payload/PlanMarkdown.hpp"
#include "PlanText.hpp"

namespace brimlatch::requests {

using latch::TextStyle;

InlineMarkdown::InlineMarkdown(QObject* parent) : QObject(parent) {}

// Tries factors from 1 upwards and returns the first that makes both sizes whole. Sizes of 13 and
// 10.4, for example, give 5, since 65 and 52 are the first whole pair.
int InlineMarkdown::magnification() const {
    // The text's size and its code spans' size must both come out whole.
    const double sizes[] = {TextStyle::size(style_, scale_),
                            TextStyle::size(Style::Code, scale_ * PlanText::codeSpanFactor)};
    for (int factor = 1; factor < 100; ++factor) {
        bool whole = true;
        // The small tolerance absorbs floating-point error; an exact comparison could reject a
        // product that is whole on paper.
        for (double size : sizes)
            whole = whole && std::abs(size * factor - std::round(size * factor)) < 1e-6;
        if (whole)
            return factor;
    }
    // No factor below 100 fitted, so rewrite() rounds whatever fraction is left.
    return 100;
}

void InlineMarkdown::rewrite() {
    // Values set before the document arrives are kept, and setDocument() writes them out later.
    if (!document_)
        return;
    const int m = magnification();
    auto sized = [&](Style style, double at, int weight) {
        QFont font = TextStyle::font(style, at, weight).font;
        // QFont takes pixel sizes as integers above zero, hence the rounding and the floor of 1.
        font.setPixelSize(std::max(1, int(std::lround(TextStyle::size(style, at) * m))));
        return font;
    };
    QTextDocument& document = *document_->textDocument();
    document.clear();
    document.setUndoRedoEnabled(false);
    document.setDocumentMargin(0);
    const QFont base = sized(style_, scale_, weight_);
    document.setDefaultFont(base);
    QTextCursor cursor(&document);
    QTextBlockFormat line;
    // The fixed line height is enlarged by the same factor as the fonts, so the line spacing is
    // still right once the view scales the text back.
    line.setLineHeight(TextStyle::lineStep(style_, scale_) * m, QTextBlockFormat::FixedHeight);
    cursor.setBlockFormat(line);
    PlanText::insertStyled(cursor, PlanMarkdown::inlineStyled(text_.toStdString()), base,
                           sized(Style::Code, scale_ * PlanText::codeSpanFactor, 0));
}

void InlineMarkdown::setDocument(QQuickTextDocument* document) {
    if (document_ == document)
        return;
    document_ = document;
    rewrite();
    Q_EMIT inputsChanged();
}

void InlineMarkdown::setText(const QString& text) {
    if (text_ == text)
        return;
    text_ = text;
    rewrite();
    Q_EMIT inputsChanged();
}

void InlineMarkdown::setTextStyle(Style style) {
    if (style_ == style)
        return;
    style_ = style;
    rewrite();
    Q_EMIT inputsChanged();
}

void InlineMarkdown::setWeight(int weight) {
    if (weight_ == weight)
        return;
    weight_ = weight;
    rewrite();
    Q_EMIT inputsChanged();
}

void InlineMarkdown::setScale(double scale) {
    if (scale_ == scale)
        return;
    scale_ = scale;
    rewrite();
    Q_EMIT inputsChanged();
}

}  // namespace brimlatch::requests
