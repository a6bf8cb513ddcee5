/*
 * Writes a plan's blocks into a QTextDocument and reports where its code blocks lie. The setters
 * for document, plan, scale and marker colour store their value and call rewrite(), which does
 * nothing until there is a document, a positive width and a finished QML component. It then keeps
 * the code ranges that write() returns, and measureCode() turns them into frames, both after a
 * rewrite and when the layout reports a new size. Inside the document sizes are multiplied by the
 * magnification; the frames are divided by it on the way out.
 */
#include "PlanText.hpp"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "UI/Latch/Ink.hpp"
#include "UI/Latch/Palette.hpp"
#include "UI/Latch/StyledRunFormat.hpp"
#include "UI/Latch/TextStyle.hpp"

namespace brimlatch::requests {

using latch::Palette;
using latch::TextStyle;
using Style = TextStyle::Style;

namespace {

/// A code span's size against the text around it.

/// Agent text never starts a block of its own: a line feed or a paragraph
/// separator inside a run becomes a space.
QString oneBlock(const std::string& text) {
    QString result = QString::fromStdString(text);
    for (QChar& c : result) {
        // QTextCursor::insertText() opens a new block at either character, and that block would
        // take over the line's format and so repeat its margins.
        if (c == u'\n' || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return result;
}

// Fonts and line steps for one write. All are magnified already, so they must not be multiplied by
// the magnification again, unlike the spacing constants.
struct Fonts {
    QFont heading;       // levels 1 and 2
    QFont smallHeading;  // levels 3 and up
    QFont callout;
    QFont code;
    QFont codeSpan;
    double bodyStep;
    double calloutStep;
    double codeStep;
};

Fonts fontsFor(double scale, int magnification) {
    auto sized = [&](Style style, double at, int weight) {
        QFont font = TextStyle::font(style, at, weight).font;
        // Pixel sizes are whole numbers in Qt, so the size is multiplied before it is rounded:
        // 12.5 at a magnification of 2 becomes 25 with nothing lost. The floor of 1 keeps out
        // zero, which Qt does not accept.
        font.setPixelSize(
            std::max(1, int(std::lround(TextStyle::size(style, at) * magnification))));
        return font;
    };
    // The values follow the field order of Fonts; a field added or moved there must be added or
    // moved here too.
    return Fonts{sized(Style::Body, scale, 600),
                 sized(Style::Callout, scale, 600),
                 sized(Style::Callout, scale, 0),
                 sized(Style::Code, scale, 0),
                 sized(Style::Code, scale * PlanText::codeSpanFactor, 0),
                 TextStyle::lineStep(Style::Body, scale) * magnification,
                 TextStyle::lineStep(Style::Callout, scale) * magnification,
                 TextStyle::lineStep(Style::Code, scale) * magnification};
}

QTextBlockFormat lineFormat(double step, double topMargin) {
    QTextBlockFormat format;
    // With a fixed height a smaller code span does not change the line's step, and codeFramesOf()
    // can read the step back from the block format.
    format.setLineHeight(step, QTextBlockFormat::FixedHeight);
    format.setTopMargin(topMargin);
    return format;
}

}  // namespace

PlanText::PlanText(QObject* parent) : QObject(parent) {}

void PlanText::insertStyled(QTextCursor& cursor, const StyledText& styled, const QFont& base,
                            const QFont& codeSpan) {
    for (const StyledText::Run& run : styled.runs) {
        // Links are drawn as links; the plan box opens nothing.
        const QTextCharFormat format = latch::styledRunFormat(run, base, codeSpan);
        cursor.insertText(oneBlock(run.text), format);
    }
}

int PlanText::magnificationFor(double scale) {
    // These must stay the sizes fontsFor() asks for, or a font could still be rounded at the
    // factor found here.
    const double sizes[] = {
        TextStyle::size(Style::Body, scale), TextStyle::size(Style::Callout, scale),
        TextStyle::size(Style::Code, scale), TextStyle::size(Style::Code, scale * codeSpanFactor)};
    // The smallest factor that brings all four sizes within 1e-6 of a whole number wins. Sizes of
    // 12.5, 11.25, 11 and 10.25 give 4: a factor of 2 leaves 22.5 and 3 leaves 37.5, while 4 gives
    // 50, 45, 44 and 41. If nothing below 100 fits, 100 is used and fontsFor() rounds what is
    // left.
    for (int factor = 1; factor < 100; ++factor) {
        bool whole = true;
        for (double size : sizes)
            whole = whole && std::abs(size * factor - std::round(size * factor)) < 1e-6;
        if (whole)
            return factor;
    }
    return 100;
}

PlanText::CodeRanges PlanText::write(QTextDocument& document, const std::vector<PlanBlock>& blocks,
                                     double scale, int magnification, const QColor& markerColour) {
    const Fonts fonts = fontsFor(scale, magnification);
    const double m = magnification;
    CodeRanges code;
    document.clear();
    document.setUndoRedoEnabled(false);
    document.setDefaultFont(fonts.callout);
    // The code frames start at x 0 and the view's text should too, so Qt's default margin around
    // the document is taken away.
    document.setDocumentMargin(0);
    QTextCursor cursor(&document);
    // Layout updates are held back until endEditBlock() instead of following each insertion.
    cursor.beginEditBlock();
    bool firstLine = true;
    auto startLine = [&](const QTextBlockFormat& format) {
        // A cleared document still holds one empty block. The first line formats that block in
        // place, since inserting another would leave a blank line on top.
        if (firstLine) {
            cursor.setBlockFormat(format);
            firstLine = false;
        } else {
            // A new line takes no format from where the last one ended: a
            // line ending in a code span would otherwise lend the next its
            // dark background.
            cursor.insertBlock(format, QTextCharFormat());
        }
    };
    for (std::size_t index = 0; index < blocks.size(); ++index) {
        // The space between two blocks is the top margin of the later one, so the first block has
        // none.
        const double gap = index == 0 ? 0 : blockSpacing * m;
        const auto& value = blocks[index].value;
        if (const auto* heading = std::get_if<PlanBlock::Heading>(&value)) {
            // Only the gap is zero at the top of the plan, so a heading there keeps its
            // headingSpace: 3 points, against 7 + 3 = 10 further down, before magnification.
            const bool large = heading->level < 3;
            startLine(
                lineFormat(large ? fonts.bodyStep : fonts.calloutStep, gap + headingSpace * m));
            PlanText::insertStyled(cursor, PlanMarkdown::inlineStyled(heading->text),
                                   large ? fonts.heading : fonts.smallHeading, fonts.codeSpan);
        } else if (const auto* item = std::get_if<PlanBlock::ListItem>(&value)) {
            const auto* ordered = std::get_if<PlanListMarker::Ordered>(&item->marker.value);
            const QString marker =
                ordered ? QString::fromStdString(ordered->number) + u'.' : QStringLiteral("•");
            // The column grows when a marker, such as a long number, is wider than the least
            // width. Each item measures its own marker, so a wide one moves only its own text.
            const double column =
                std::max(markerColumn * m, QFontMetricsF(fonts.callout).horizontalAdvance(marker));
            // The marker stands right-aligned at the column's end; the text,
            // and every line it wraps onto, starts after the gap.
            QTextBlockFormat format = lineFormat(fonts.calloutStep, gap);
            // The negative indent cancels the margin on the first line only. At a magnification of
            // 2 a marker 30 wide gives a column of 30 and a margin of 30 + 12 = 42: the first line
            // starts at 0, wrapped lines at 42.
            format.setLeftMargin(column + markerGap * m);
            format.setTextIndent(-(column + markerGap * m));
            format.setTabPositions(
                {QTextOption::Tab(column, QTextOption::RightTab),
                 QTextOption::Tab(column + markerGap * m, QTextOption::LeftTab)});
            startLine(format);
            QTextCharFormat markerFormat;
            markerFormat.setFont(fonts.callout);
            markerFormat.setForeground(markerColour);
            // The leading tab sets the marker against the right-aligned stop, and the trailing one
            // moves on to the left stop, where the item's text begins.
            cursor.insertText(u'\t' + marker + u'\t', markerFormat);
            PlanText::insertStyled(cursor, PlanMarkdown::inlineStyled(item->text), fonts.callout,
                                   fonts.codeSpan);
        } else if (const auto* paragraph = std::get_if<PlanBlock::Paragraph>(&value)) {
            // Each line of a paragraph gets a block of its own, so its breaks are kept; the gap
            // stands above the first line only.
            for (std::size_t line = 0; line < paragraph->lines.size(); ++line) {
                startLine(lineFormat(fonts.calloutStep, line == 0 ? gap : 0));
                PlanText::insertStyled(cursor, PlanMarkdown::inlineStyled(paragraph->lines[line]),
                                       fonts.callout, fonts.codeSpan);
            }
        } else if (const auto* lines = std::get_if<PlanBlock::Code>(&value)) {
            // The block for the first code line does not exist yet: it will be the one after the
            // cursor's, or block 0 when nothing has been written. Three code lines after a
            // one-line heading give the range 1 to 3.
            const int first = firstLine ? 0 : cursor.blockNumber() + 1;
            // A code block stands on its dark tile even on a lit card, and
            // reads in the ink of the dark ground, as a tool call's code does.
            QTextCharFormat plain;
            plain.setFont(fonts.code);
            plain.setForeground(latch::Ink::onDark(latch::Ink::Role::Text1));
            // Code skips inlineStyled() and goes in with a single format, so asterisks and
            // backticks in it stay as written.
            for (std::size_t line = 0; line < lines->lines.size(); ++line) {
                QTextBlockFormat format =
                    lineFormat(fonts.codeStep, line == 0 ? gap + codeInsetY * m : 0);
                format.setLeftMargin(codeInsetX * m);
                format.setRightMargin(codeInsetX * m);
                // codeFramesOf() reads this margin from the last block and uses it as the padding
                // on both sides, so it must match the inset added above the first line.
                if (line + 1 == lines->lines.size())
                    format.setBottomMargin(codeInsetY * m);
                startLine(format);
                cursor.insertText(oneBlock(lines->lines[line]), plain);
            }
            // An empty code block writes no line, so its first number would belong to some other
            // block; it gets no range.
            if (!lines->lines.empty())
                code.emplace_back(first, cursor.blockNumber());
        }
    }
    cursor.endEditBlock();
    // The text is shaped once, for its layout, and drawn from that shaping.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        block.layout()->setCacheEnabled(true);
    return code;
}

std::vector<QRectF> PlanText::codeFramesOf(QTextDocument& document, const CodeRanges& ranges) {
    std::vector<QRectF> frames;
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    // The text width is not positive until someone sets it; the document's own size stands in
    // until then.
    const double width = document.textWidth() > 0 ? document.textWidth() : document.size().width();
    for (const auto& [first, last] : ranges) {
        const QTextBlock top = document.findBlockByNumber(first);
        const QTextBlock bottom = document.findBlockByNumber(last);
        // A range without its blocks or without laid-out lines is skipped, so the result can be
        // shorter than the ranges given.
        if (!top.isValid() || !bottom.isValid())
            continue;
        // Asking for their rectangles lays the blocks out.
        layout->blockBoundingRect(top);
        layout->blockBoundingRect(bottom);
        const QTextLayout* topLines = top.layout();
        const QTextLayout* bottomLines = bottom.layout();
        if (topLines->lineCount() == 0 || bottomLines->lineCount() == 0)
            continue;
        // Lines stand one fixed step apart: the last one ends a step below its top.
        // The padding the block was written with, above and below its lines.
        const double inset = bottom.blockFormat().bottomMargin();
        // With the first line at 40, the last at 80, a step of 18 and an inset of 12, the frame
        // runs from 40 - 12 = 28 to 80 + 18 + 12 = 110 and is 82 high.
        const double y = topLines->position().y() + topLines->lineAt(0).y() - inset;
        const QTextLine end = bottomLines->lineAt(bottomLines->lineCount() - 1);
        const double bottomY =
            bottomLines->position().y() + end.y() + bottom.blockFormat().lineHeight() + inset;
        frames.emplace_back(0, y, width, bottomY - y);
    }
    return frames;
}

void PlanText::setDocument(QQuickTextDocument* document) {
    if (document_ == document)
        return;
    document_ = document;
    // The old document's layout must be let go first, or its size changes would keep calling
    // measureCode() for the new one.
    QObject::disconnect(resized_);
    if (document_) {
        // This is how the frames follow a new width: setLayoutWidth() does not measure them itself
        // once the plan is written.
        resized_ = connect(document_->textDocument()->documentLayout(),
                           &QAbstractTextDocumentLayout::documentSizeChanged, this,
                           &PlanText::measureCode);
    }
    rewrite();
    Q_EMIT inputsChanged();
}

void PlanText::setPlan(const QString& plan) {
    if (plan_ == plan)
        return;
    plan_ = plan;
    rewrite();
    Q_EMIT inputsChanged();
}

void PlanText::setScale(double scale) {
    if (scale_ == scale)
        return;
    scale_ = scale;
    // The magnification is derived from the scale, so the text is written at the new factor before
    // scaleChanged tells the view to read it.
    rewrite();
    Q_EMIT scaleChanged();
}

void PlanText::setMarkerColour(const QColor& colour) {
    if (markerColour_ == colour)
        return;
    markerColour_ = colour;
    rewrite();
    Q_EMIT inputsChanged();
}

void PlanText::componentComplete() {
    // This must be cleared before the call, as rewrite() returns early while it is set. An object
    // that never gets classBegin() starts with it false and writes as soon as its inputs allow.
    building_ = false;
    rewrite();
}

void PlanText::setLayoutWidth(double width) {
    if (layoutWidth_ == width)
        return;
    layoutWidth_ = width;
    // A width change only lays the text out again, unless it was never written.
    if (!written_)
        rewrite();
    Q_EMIT layoutWidthChanged();
}

void PlanText::rewrite() {
    // Cleared before the checks, so that when one of them stops the write, the next positive width
    // tries again.
    written_ = false;
    if (!document_ || building_ || layoutWidth_ <= 0)
        return;
    written_ = true;
    code_ = write(*document_->textDocument(), PlanMarkdown::blocks(plan_.toStdString()), scale_,
                  magnification(), markerColour_);
    // A size change signalled while write() runs still finds the old ranges, so the frames are
    // measured again now that the new ones are stored.
    measureCode();
}

void PlanText::measureCode() {
    QVariantList frames;
    if (document_) {
        const double m = magnification();
        // Frames go back to the view's units here: one 84 high at a magnification of 2 is reported
        // as 42.
        for (const QRectF& frame : codeFramesOf(*document_->textDocument(), code_))
            frames.append(
                QRectF(frame.x() / m, frame.y() / m, frame.width() / m, frame.height() / m));
    }
    // Layout signals that leave the frames as they were raise nothing. Without a document the list
    // is empty, which clears the old frames.
    if (frames != codeFrames_) {
        codeFrames_ = std::move(frames);
        Q_EMIT codeFramesChanged();
    }
}

}  // namespace brimlatch::requests
