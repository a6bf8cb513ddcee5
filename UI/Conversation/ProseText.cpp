/*
 * Styles inline markdown and writes it into a text item's document, whole each time. Setters
 * ignore an unchanged value; otherwise they store it, restyle and then signal, so a listener finds
 * the document already up to date. Restyling does nothing while QML is still building the object
 * or when no document is set. Path links depend on answers that may come later, and their arrival
 * restyles the text again.
 */
#include "ProseText.hpp"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

#include "Conversation/Prose/ProseLinks.hpp"
#include "UI/Latch/Palette.hpp"
#include "UI/Latch/StyledRunFormat.hpp"

namespace brimlatch::conversation {

using latch::Palette;
using latch::TextStyle;

ProseText::ProseText(QObject* parent) : QObject(parent) {}

int ProseText::magnification() const {
    // Both the text's size and its code spans' size must come out whole.
    const double sizes[] = {TextStyle::size(style_, scale_),
                            TextStyle::size(Style::Code, scale_ * codeFactor(style_))};
    // Takes the smallest factor that suits both sizes: 12.5 needs a multiple of 2 and 11.04 a
    // multiple of 25, which gives 50. The small tolerance absorbs floating-point error.
    for (int factor = 1; factor < 100; ++factor) {
        bool whole = true;
        for (double size : sizes)
            whole = whole && std::abs(size * factor - std::round(size * factor)) < 1e-6;
        if (whole)
            return factor;
    }
    // Reached when no smaller factor fits, as with 13.37; write rounds whatever fraction is left.
    return 100;
}

void ProseText::write(QTextDocument& document, const StyledText& styled, Style style, double scale,
                      int weight, int magnification) {
    auto sized = [&](Style of, double at, int w) {
        QFont font = TextStyle::font(of, at, w).font;
        // Pixel sizes are whole numbers and must be above 0, hence the rounding and the floor of
        // 1.
        font.setPixelSize(std::max(1, int(std::lround(TextStyle::size(of, at) * magnification))));
        return font;
    };
    const QFont base = sized(style, scale, weight);
    const QFont code = sized(Style::Code, scale * codeFactor(style), 0);
    document.clear();
    document.setDefaultFont(base);
    document.setDocumentMargin(0);
    QTextCursor cursor(&document);
    // One edit: a view over the document lays it out again after each
    // edit, and the line height below is set block by block.
    cursor.beginEditBlock();
    for (const StyledText::Run& run : styled.runs) {
        QTextCharFormat format = latch::styledRunFormat(run, base, code);
        if (run.link) {
            format.setAnchor(true);
            format.setAnchorHref(QString::fromStdString(*run.link));
        }
        cursor.insertText(QString::fromStdString(run.text), format);
    }
    QTextBlockFormat block;
    // The pitch grows by the same factor as the fonts. Being fixed, it keeps lines evenly spaced
    // whatever fonts a line mixes.
    block.setLineHeight(TextStyle::lineStep(style, scale) * magnification,
                        QTextBlockFormat::FixedHeight);
    // Comes after the inserts, since line feeds in the runs make new paragraphs and each needs the
    // height.
    cursor.select(QTextCursor::Document);
    cursor.mergeBlockFormat(block);
    cursor.endEditBlock();
}

void ProseText::componentComplete() {
    building_ = false;
    restyle();
}

void ProseText::restyle() {
    if (building_)
        return;
    if (!document_)
        return;
    std::optional<std::string> folder;
    if (!folder_.isEmpty())
        folder = folder_.toStdString();
    // The guarded pointer turns null if the store is destroyed, and paths then count as unknown.
    QPointer<PathLinkChecks> checks = checks_;
    auto kind = [checks](const std::string& path) -> std::optional<bool> {
        return checks ? checks->kind(path) : std::nullopt;
    };
    // Looking up a path here may queue its check; the answer leads back to this method, which then
    // finds it stored.
    StyledText styled = ProseLinks::inlineText(text_.toStdString(), folder, kind);
    write(*document_->textDocument(), styled, style_, scale_, weight_, magnification());
}

void ProseText::setDocument(QQuickTextDocument* document) {
    if (document_ == document)
        return;
    document_ = document;
    restyle();
    Q_EMIT inputsChanged();
}

void ProseText::setText(const QString& text) {
    if (text_ == text)
        return;
    text_ = text;
    restyle();
    Q_EMIT inputsChanged();
}

void ProseText::setTextStyle(Style style) {
    if (style_ == style)
        return;
    style_ = style;
    restyle();
    Q_EMIT inputsChanged();
}

void ProseText::setWeight(int weight) {
    if (weight_ == weight)
        return;
    weight_ = weight;
    restyle();
    Q_EMIT inputsChanged();
}

void ProseText::setScale(double scale) {
    if (scale_ == scale)
        return;
    scale_ = scale;
    restyle();
    Q_EMIT inputsChanged();
}

void ProseText::setLinkFolder(const QString& folder) {
    if (folder_ == folder)
        return;
    folder_ = folder;
    restyle();
    Q_EMIT inputsChanged();
}

void ProseText::setChecks(PathLinkChecks* checks) {
    if (checks_ == checks)
        return;
    // Without this, answers from the former store would go on restyling the text. On the first
    // call there is no connection yet and this does nothing.
    QObject::disconnect(answered_);
    checks_ = checks;
    if (checks_)
        answered_ = connect(checks_, &PathLinkChecks::answered, this, &ProseText::restyle);
    restyle();
    Q_EMIT inputsChanged();
}

}  // namespace brimlatch::conversation
