#include "UI/Requests/RequestMarks.hpp"

#include <algorithm>

#include "UI/Latch/Palette.hpp"

namespace brimlatch::requests {

QString RequestMarks::receiptSymbol(Kind kind) {
    return kind == Kind::Allowed ? QStringLiteral("checkmark") : QStringLiteral("xmark");
}

QColor RequestMarks::receiptSymbolColour(Kind kind, const QColor& text2) {
    return kind == Kind::Allowed ? latch::Palette::green() : text2;
}

int RequestMarks::pipCount(int count) {
    return std::max(0, count);
}

bool RequestMarks::pipFilled(int dot, int index, int count) {
    return index >= 0 && index < count && dot == index;
}

}  // namespace brimlatch::requests
