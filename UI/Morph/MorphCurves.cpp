/*
 * Gives QML the morph's numbers by passing each call on to the function of the same name in
 * MorphFigures, where the arithmetic is done. Nothing is kept between calls. The two calls whose
 * answer can be absent turn an empty optional into an invalid QVariant, which QML sees as
 * undefined, and the travelling frame also has its two ends unpacked from variants first.
 */
#include "UI/Morph/MorphCurves.hpp"

#include "UI/Morph/MorphFigures.hpp"

namespace brimlatch::latch {
namespace {

// Checks the stored type before converting, because toRectF on undefined or an unrelated type
// gives an empty rectangle at the origin, and a part would then fly to or from that corner.
std::optional<QRectF> rectOf(const QVariant& value) {
    if (value.metaType().id() == QMetaType::QRectF || value.metaType().id() == QMetaType::QRect) {
        return value.toRectF();
    }
    return std::nullopt;
}

}  // namespace

double MorphCurves::surfaceOpacity(double progress) const {
    return MorphFigures::surfaceOpacity(progress);
}

double MorphCurves::cardFillOpacity(double progress) const {
    return MorphFigures::cardFillOpacity(progress);
}

double MorphCurves::outlineOpacity(double progress) const {
    return MorphFigures::outlineOpacity(progress);
}

double MorphCurves::stateChipOpacity(double progress) const {
    return MorphFigures::stateChipOpacity(progress);
}

double MorphCurves::headerStateOpacity(double progress) const {
    return MorphFigures::headerStateOpacity(progress);
}

double MorphCurves::listOpacity(double progress) const {
    return MorphFigures::listOpacity(progress);
}

QRectF MorphCurves::shapeRect(const QRectF& card, const QRectF& bounds, double progress) const {
    return MorphFigures::shapeRect(card, bounds, progress);
}

double MorphCurves::cornerRadius(double progress) const {
    return MorphFigures::cornerRadius(progress);
}

QVariant MorphCurves::travellerFrame(const QVariant& from, const QVariant& to,
                                     double progress) const {
    const auto frame = MorphFigures::travellerFrame(rectOf(from), rectOf(to), progress);
    return frame ? QVariant(*frame) : QVariant();
}

QVariant MorphCurves::sheetHeight(double progress, double list, double page, bool hasPage) const {
    const auto height = MorphFigures::sheetHeight(progress, list, page, hasPage);
    return height ? QVariant(*height) : QVariant();
}

}  // namespace brimlatch::latch
