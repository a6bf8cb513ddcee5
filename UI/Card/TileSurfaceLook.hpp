// How a tile's surface is drawn: its fill by the session's state, and the
// layers (base, smoke, sheen, top rim, hover wash, edge, shadow) of the solid
// and smoked renditions, decided together from one look.
#pragma once

#include <QColor>
#include <QPointF>

#include <optional>

#include "UI/Card/TileKind.hpp"

namespace brimlatch {

struct Session;

namespace TileSurfaceLook {

enum class Finish { solid, smoked };

/// The light of an unread finish (red for a failure, green for a finish, the
/// question's colour when its next-step box still asks), or none.
std::optional<QColor> finishLight(const Session& session, TileKind kind);
/// The fill of a session's deck tile, given the kind the deck shows for it.
QColor fill(const Session& session, TileKind deckKind);
/// Whether a fill is a plain tile (the tile colours or clear) rather than a
/// coloured one.
bool isPlain(const QColor& fill);

struct Layers {
    QColor base;
    double shadowOpacity = 0;
    bool smokeShown = false;
    QColor smokeTop;
    QColor smokeBottom;
    bool sheenShown = false;
    QColor sheenFrom;
    QColor sheenTo;
    QPointF sheenStart;
    QPointF sheenEnd;
    bool topRimShown = false;
    QColor topRim;
    QColor edge;
    double edgeOpacity = 0;
    double liftOpacity = 0;
};

/// The layers of one look. Points are unit points with y up, as the
/// gradients' start and end are given.
Layers layers(const QColor& fill, double hover, double rim, Finish finish, bool isDim);
/// Where the top rim has faded out, as a fraction of a tile `height` high.
double topRimFade(double height);

}  // namespace TileSurfaceLook

}  // namespace brimlatch
