/*
 * Shortens text by measuring candidates with a real text layout. fit() returns early when nothing
 * needs cutting, lists the places where a cut is allowed, and then searches for the largest number
 * of characters to keep, calling lineCount() on each candidate.
 */
#include "UI/Requests/MiddleTruncation.hpp"

#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace brimlatch::requests {

int MiddleTruncation::lineCount(const QString& text, const QFont& font, double width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int count = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++count;
    }
    layout.endLayout();
    return std::max(count, 1);
}

QString MiddleTruncation::fit(const QString& text, const QFont& font, double width, int lines) {
    // A text with a line break is returned uncut, however many lines it takes.
    if (width <= 0 || lines <= 0 || text.contains(QLatin1Char('\n')) ||
        lineCount(text, font, width) <= lines) {
        return text;
    }
    // Whole characters only: a surrogate pair or a combining mark is never
    // cut in two.
    QList<int> bounds;
    QTextLayout probe(text, font);
    for (int at = 0; at < text.size(); at = probe.nextCursorPosition(at)) {
        bounds.append(at);
    }
    // The end of the text closes the list, so a tail of zero characters gives an empty string
    // below.
    bounds.append(text.size());
    const int characters = static_cast<int>(bounds.size()) - 1;
    const auto joined = [&](int kept) {
        // Keeping 5 of 10 characters takes 3 from the start and 2 from the end, starting at
        // bounds[8].
        const int head = (kept + 1) / 2;
        const int tail = kept - head;
        return text.left(bounds[head]) + QStringLiteral("…") + text.mid(bounds[characters - tail]);
    };
    int low = 0;
    int high = characters - 1;
    while (low < high) {
        // Rounded up so that low = middle always advances; with low 3 and high 4, rounding down
        // would repeat 3 forever.
        const int middle = (low + high + 1) / 2;
        if (lineCount(joined(middle), font, width) <= lines) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    // If not even one kept character fits, low is 0 and the result is the bare ellipsis.
    return joined(low);
}

}  // namespace brimlatch::requests
