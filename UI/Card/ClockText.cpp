#include "UI/Card/ClockText.hpp"

#include <QFontMetricsF>

#include <cmath>
#include <cstdint>

namespace brimlatch::ClockText {

QString format(double seconds) {
    // Written so that a time that is not a number also counts as none.
    const std::int64_t s = seconds > 0 && seconds < 1e15 ? std::int64_t(seconds) : 0;
    const int minutes = int((s % 3600) / 60);
    const int rest = int(s % 60);
    if (s < 3600) {
        return QString::asprintf("%d:%02d", minutes, rest);
    }
    return QString::asprintf("%lld:%02d:%02d", static_cast<long long>(s / 3600), minutes, rest);
}

double width(const QString& text, const QFont& font) {
    return std::ceil(QFontMetricsF(font).horizontalAdvance(text)) + 2;
}

}  // namespace brimlatch::ClockText
