#include "UI/Card/HeaderChipStyle.hpp"

#include "UI/Latch/Palette.hpp"

namespace brimlatch::card {

QColor HeaderChipStyle::amber() {
    return latch::Palette::amber();
}

double HeaderChipStyle::capsuleRadius(bool bare) {
    return bare ? 6 : 11;
}

QColor HeaderChipStyle::capsuleFill(bool open, const QColor& tint, double fill, bool bare,
                                    const QColor& raised2) {
    if (open) {
        if (tint.toRgb() == QColor(Qt::white)) {
            return raised2;
        }
        QColor tinted = tint;
        tinted.setAlphaF(static_cast<float>(tint.alphaF() * fill));
        return tinted;
    }
    return bare ? QColor(Qt::transparent) : raised2;
}

}  // namespace brimlatch::card
