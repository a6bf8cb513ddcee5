/*
 * Renders a bar announcement into images: the left group of icon, symbol and word, the folder
 * name, and the line of text, either whole or split into pages. The constructor picks sizes from
 * the bar's height, has the helpers draw each piece, and records the line's measures beside its
 * images. Layout is worked out in points, and the painters are scaled so that the images hold
 * device pixels. Measuring and drawing have to use the same font, or text is cut off or paged at
 * the wrong place.
 */
#include "UI/Halo/BarHaloArt.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

#include "UI/Card/AgentIcon.hpp"
#include "UI/Latch/Palette.hpp"
#include "UI/Latch/SymbolTable.hpp"

namespace brimlatch::halo {

namespace {

/// The interface's own face ("the system font").
QFont systemFont(double size, QFont::Weight weight) {
    // Halves round up, so a size of 13.5 is drawn at 14 pixels and 12.5 at 13. The floor of 1 is
    // there because QFont refuses a pixel size of zero or less.
    QFont font(QStringLiteral("Inter"));
    // Points of the screen are the font's pixels; QFont takes whole pixels.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    font.setWeight(weight);
    return font;
}

// Counts what a reader sees as characters, so an emoji or a letter with a combining accent is one,
// however many UTF-16 units it takes. Empty text gives 0.
int characterCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1) {
        ++count;
    }
    return count;
}

/// An image of `size` points at `scale`, transparent, with a painter in points.
QImage canvas(QSizeF size, double scale) {
    // Rounded up so that a fractional edge is not cut off, and at least one pixel each way because
    // a null image cannot be painted on. Callers scale their own painter.
    QImage image(std::max(1, static_cast<int>(std::ceil(size.width() * scale))),
                 std::max(1, static_cast<int>(std::ceil(size.height() * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    // A new QImage's pixels are uninitialised, so they have to be cleared first.
    image.fill(Qt::transparent);
    return image;
}

// Empty text gives a null image, which callers must test for. A maxWidth of 0 means no limit;
// otherwise text that is too wide ends in an ellipsis, and the image is sized to the shortened
// text.
QImage textImage(const QString& text, const QFont& font, const QColor& colour, double scale,
                 double maxWidth = 0) {
    if (text.isEmpty()) {
        return {};
    }
    const QFontMetricsF metrics(font);
    QString shown = text;
    if (maxWidth > 0 && metrics.horizontalAdvance(text) > maxWidth) {
        shown = metrics.elidedText(text, Qt::ElideRight, maxWidth);
    }
    const QSizeF size(std::ceil(metrics.horizontalAdvance(shown)), std::ceil(metrics.height()));
    QImage image = canvas(size, scale);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    painter.setFont(font);
    painter.setPen(colour);
    // The point given to drawText is the baseline, so the text starts one ascent down from the
    // top.
    painter.drawText(QPointF(0, metrics.ascent()), shown);
    painter.end();
    // The image's width thus counts device pixels, and the constructor divides by the scale to get
    // points back.
    image.setDevicePixelRatio(1);
    return image;
}

void drawSymbol(QPainter& painter, const QString& name, const QRectF& box, const QColor& colour) {
    const auto resource = latch::SymbolTable::resource(name);
    // An unknown name draws nothing, though leftImage() still keeps the symbol's space free.
    if (!resource) {
        return;
    }
    QSvgRenderer renderer(*resource);
    // The mask has four pixels per point whatever the scale, so a 13 point symbol is rendered at
    // 52 pixels and then fitted to its box.
    QImage mask(std::max(1, static_cast<int>(std::ceil(box.width() * 4))),
                std::max(1, static_cast<int>(std::ceil(box.height() * 4))),
                QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        // The inner block ends this painter before the mask is drawn.
        QPainter inner(&mask);
        renderer.render(&inner);
        // SourceIn keeps the symbol's shape and replaces its colours. On the target painter it
        // would also recolour what is already there, hence the separate mask.
        inner.setCompositionMode(QPainter::CompositionMode_SourceIn);
        inner.fillRect(mask.rect(), colour);
    }
    painter.drawImage(box, mask);
}

QImage leftImage(const BarHaloArt::Left& parts, double scale) {
    const QFont wordFont = systemFont(parts.wordSize, QFont::Black);
    const QFontMetricsF wordMetrics(wordFont);
    // The extra 6 and 5 are the gaps after icon and symbol. With an 18 point icon and a 13 point
    // symbol, the symbol starts at 24 and the word at 42; without an icon they start at 0 and 18.
    const double iconWidth = parts.icon ? parts.iconSize + 6 : 0;
    const double symbolWidth = parts.symbolSize + 5;
    const double wordWidth = std::ceil(wordMetrics.horizontalAdvance(parts.word));
    // The tallest part sets the height, and each part is then centred in it.
    const double height = std::ceil(
        std::max({parts.icon ? parts.iconSize : 0, parts.symbolSize * 1.2, wordMetrics.height()}));
    QImage image = canvas({iconWidth + symbolWidth + wordWidth, height}, scale);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    painter.scale(scale, scale);
    double x = 0;
    if (parts.icon) {
        AgentIcon::draw(painter, {x, (height - parts.iconSize) / 2, parts.iconSize, parts.iconSize},
                        *parts.icon);
        x += iconWidth;
    }
    drawSymbol(painter, parts.symbol,
               {x, (height - parts.symbolSize) / 2, parts.symbolSize, parts.symbolSize},
               parts.colour);
    x += symbolWidth;
    painter.setFont(wordFont);
    painter.setPen(parts.colour);
    painter.drawText(QPointF(x, (height - wordMetrics.height()) / 2 + wordMetrics.ascent()),
                     parts.word);
    return image;
}

}  // namespace

QColor BarHaloLayout::colour(BarAnnouncementKind kind) {
    switch (kind) {
        case BarAnnouncementKind::ask:
            return latch::Palette::amber();
        case BarAnnouncementKind::question:
            return latch::Palette::iris();
        case BarAnnouncementKind::failed:
            return latch::Palette::red();
        case BarAnnouncementKind::done:
            return latch::Palette::green();
    }
    // Reached only by a value outside the cases above.
    return latch::Palette::green();
}

QString BarHaloLayout::symbol(BarAnnouncementKind kind) {
    switch (kind) {
        case BarAnnouncementKind::ask:
            return QStringLiteral("hand.raised.fill");
        case BarAnnouncementKind::question:
            return QStringLiteral("questionmark");
        case BarAnnouncementKind::failed:
            return QStringLiteral("xmark");
        case BarAnnouncementKind::done:
            return QStringLiteral("checkmark");
    }
    return QStringLiteral("checkmark");
}

// Built once and shared by pages() and the constructor, so lines are measured in the font they are
// drawn in.
QFont BarHaloArt::lineFont() {
    static const QFont font = systemFont(13, QFont::DemiBold);
    return font;
}

// Fills each page with as many whole words as fit; a candidate exactly as wide as the room still
// fits. A single word wider than the room is not broken and gets an overlong page of its own. Runs
// of spaces collapse into one, and blank text gives no pages.
QStringList BarHaloArt::pages(const QString& text, double room) {
    const QFontMetricsF metrics(lineFont());
    QStringList result;
    QString current;
    for (const auto& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (current.isEmpty()) {
            current = word;
            continue;
        }
        const QString candidate = current + QLatin1Char(' ') + word;
        if (metrics.horizontalAdvance(candidate) > room) {
            result.append(current);
            current = word;
        } else {
            current = candidate;
        }
    }
    if (!current.isEmpty()) {
        result.append(current);
    }
    return result;
}

BarHaloArt::BarHaloArt(const BarAnnouncement& announcement, const NotchGeometry& geometry,
                       double scale, bool pagesUnderReduceMotion) {
    const bool compact = geometry.barHeight < 28;
    // The announcement must hold at least one event. The first sets the colour and symbol for the
    // whole group.
    const auto& first = announcement.events.front();
    const bool single = announcement.events.size() == 1;

    leftParts.colour = BarHaloLayout::colour(first.kind);
    // With several events the icon stays unset and leftImage() closes the gap.
    if (single) {
        leftParts.icon = first.brand;
        leftParts.iconSize = compact ? 15 : 18;
    }
    leftParts.symbol = BarHaloLayout::symbol(first.kind);
    leftParts.symbolSize = compact ? 11 : 13;
    leftParts.word = QString::fromStdString(announcement.word());
    leftParts.wordSize = compact ? 12 : 13.5;
    left = leftImage(leftParts, scale);

    folder = QString::fromStdString(announcement.folder());
    folderSize = compact ? 11.5 : 12.5;
    // Only the image is shortened to folderRoom; folder keeps the full name.
    right = textImage(folder, systemFont(folderSize, QFont::DemiBold), QColor(255, 255, 255, 189),
                      scale, folderRoom);

    // A group of events, or one without a line, ends here with no line images.
    if (!single || !first.line) {
        return;
    }
    const QString text = QString::fromStdString(*first.line);
    const QColor ink(255, 255, 255, 230);
    const double width = QFontMetricsF(lineFont()).horizontalAdvance(text);
    const int characters = characterCount(text);
    // 300 less 56 is the 244 used for the page room below, so only a line too wide for one page is
    // split. With a gap of 200 the limit is 444 points.
    if (pagesUnderReduceMotion && width > geometry.centerGapWidth + 300 - 56) {
        pageTexts = pages(text, geometry.centerGapWidth + 244);
        // The width and count describe the whole line. The page counts can add up to less, since
        // the space at a page break belongs to neither page: "ab cd" has 5 characters, its two
        // pages 2 each.
        HaloPlan::LineMetrics metrics{width, characters, {}};
        for (const auto& page : pageTexts) {
            auto image = textImage(page, lineFont(), ink, scale);
            if (!image.isNull()) {
                lineImages.push_back(std::move(image));
            }
            metrics.pages.push_back(characterCount(page));
        }
        line = metrics;
        return;
    }
    auto image = textImage(text, lineFont(), ink, scale);
    // Read before the image is moved away. It is the drawn width, rounded up: text 100.3 points
    // wide gives 202 pixels at scale 2, hence 101.
    const double measured = image.isNull() ? 0 : image.width() / scale;
    if (!image.isNull()) {
        lineImages.push_back(std::move(image));
    }
    line = HaloPlan::LineMetrics{measured, characters, {}};
}

}  // namespace brimlatch::halo
