/*
 * Works out, from its arguments alone and with no stored state, the colours, symbols, key names
 * and pager dots drawn around a request. The allow and deny hint takes its key names from the same
 * lookup as any other caller, so the two cannot drift apart.
 */
#include "UI/Requests/RequestMarks.hpp"

#include <algorithm>

#include "UI/Latch/Palette.hpp"

namespace brimlatch::requests {

QColor RequestMarks::riskColour() {
    return latch::Palette::amber();
}

QString RequestMarks::keyName(const QString& key) {
    // The one table of the answer keys' names: the hint shows them and the
    // page's key handling binds the same keys.
    static const std::pair<const char*, const char*> names[] = {
        {"allow", "Ctrl+\u21a9"},
        {"deny", "Ctrl+\u232b"},
    };
    for (const auto& [name, written] : names) {
        if (key == QLatin1String(name)) {
            return QString::fromUtf8(written);
        }
    }
    return {};
}

QString RequestMarks::allowDenyHint() {
    return QStringLiteral("Allow ") + keyName(QStringLiteral("allow")) +
           QStringLiteral(" \u00b7 Deny ") + keyName(QStringLiteral("deny"));
}

QString RequestMarks::receiptSymbol(Kind kind) {
    return kind == Kind::Allowed ? QStringLiteral("checkmark") : QStringLiteral("xmark");
}

QColor RequestMarks::receiptSymbolColour(Kind kind, const QColor& text2) {
    return kind == Kind::Allowed ? latch::Palette::green() : text2;
}

int RequestMarks::pipCount(int count) {
    return std::max(0, count);
}

// With a count of 3, index 2 fills the last dot, and index 3 or -1 fills none.
bool RequestMarks::pipFilled(int dot, int index, int count) {
    return index >= 0 && index < count && dot == index;
}

}  // namespace brimlatch::requests
