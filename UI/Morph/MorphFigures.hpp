// The numbers of the card-to-page morph as functions of its one progress
// value (0 = the card, 1 = the page): how each layer fades, where the growing
// outline and each travelling part are, and how tall the sheet is. Every
// frame of the animation evaluates them again, so they keep no state.
#pragma once

#include <optional>

#include <QRectF>

namespace brimlatch::latch::MorphFigures {

/// Limits to 0...1.
double clamp(double x);
/// The smooth step x² (3 − 2x) on 0...1.
double smoothStep(double x);
double lerp(double a, double b, double progress);
/// Component-wise on the origin and the size.
QRectF lerp(const QRectF& from, const QRectF& to, double progress);

/// The surface behind the growing page: opaque from a quarter of the way.
double surfaceOpacity(double progress);
/// The card's own colour over that surface, dissolving between 15 % and 95 %.
double cardFillOpacity(double progress);
/// The card's outline: whole until halfway, gone at the end.
double outlineOpacity(double progress);
/// The card's state chip flying to the header, fading out from 35 % to 85 %.
double stateChipOpacity(double progress);
/// The header's state view taking its place over the same stretch.
double headerStateOpacity(double progress);
/// The page when there is no card to grow from: a plain fade.
double pageOpacityWithoutCard(double progress);
/// The session list under a mounted page: whole up to 0.1, gone from 0.6.
double listOpacity(double progress);

/// The clip and outline shape: the card's rectangle stretching to `bounds`.
QRectF shapeRect(const QRectF& card, const QRectF& bounds, double progress);
/// Its corner radius, from 18 points on the card to square on the page.
double cornerRadius(double progress);

/// A travelling part's rectangle, only when both ends are known.
std::optional<QRectF> travellerFrame(const std::optional<QRectF>& from,
                                     const std::optional<QRectF>& to, double progress);

/// The sheet's fixed height while a page is mounted and both heights are
/// measured; nothing leaves the sheet at its own height (a page not yet
/// measured never collapses it).
std::optional<double> sheetHeight(double progress, double list, double page, bool hasPage);

}  // namespace brimlatch::latch::MorphFigures
