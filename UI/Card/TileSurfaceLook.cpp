/*
 * Decides a tile's colours without painting anything. One half picks a fill from a session: an ask
 * comes first, then the light of an unread finish, then a clear or plain tile. The other half
 * turns a fill, hover, rim, finish and dim flag into a full set of layers, using nothing but its
 * arguments.
 */
#include "UI/Card/TileSurfaceLook.hpp"

#include <algorithm>

#include "Core/Session/Session.hpp"
#include "UI/Card/SessionSignal.hpp"
#include "UI/Latch/Palette.hpp"

namespace brimlatch::TileSurfaceLook {

using latch::Palette;

namespace {

QColor white(double alpha) {
    return QColor::fromRgbF(1, 1, 1, float(alpha));
}

QColor grey(int red, int green, int blue, double alpha) {
    QColor made = QColor::fromRgb(red, green, blue);
    made.setAlphaF(float(alpha));
    return made;
}

}  // namespace

std::optional<QColor> finishLight(const Session& session, TileKind kind) {
    if ((kind != TileKind::failed && kind != TileKind::done) ||
        session.readness() != Session::Readness::unread) {
        return std::nullopt;
    }
    // Failure is tested before the signal colour, so a failed tile never takes the question's
    // colour.
    if (kind == TileKind::failed) {
        return SessionSignal::failed();
    }
    return signalColor(session) == SessionSignal::question() ? SessionSignal::question()
                                                             : SessionSignal::doneUnread();
}

QColor fill(const Session& session, TileKind deckKind) {
    if (deckKind == TileKind::ask) {
        const QColor signal = signalColor(session);
        // An ask tile has just two possible colours: any signal other than the question's becomes
        // approval.
        return signal == SessionSignal::question() ? signal : SessionSignal::approval();
    }
    if (const auto light = finishLight(session, deckKind)) {
        return *light;
    }
    return deckKind == TileKind::earlier ? QColor(Qt::transparent) : Palette::tile();
}

bool isPlain(const QColor& fill) {
    // The last test looks at alpha alone, so a fully transparent fill is plain whatever its red,
    // green and blue.
    return fill == Palette::tile() || fill == Palette::tileDim() || fill.alpha() == 0;
}

Layers layers(const QColor& fill, double hover, double rim, Finish finish, bool isDim) {
    // The channel sum runs from 0 to 3: an opaque mid grey sums to about 1.5 and is light, while a
    // translucent fill never is.
    const bool light = fill.alphaF() > 0.99 && fill.redF() + fill.greenF() + fill.blueF() > 1.2;
    // The rim, not the fill, marks a tile as coloured, so an animated rim switches the smoked
    // layers over as it crosses 0.5.
    const bool coloured = rim < 0.5;
    Layers made;
    // A solid tile leaves smoke, sheen, top rim and shadow at their defaults, which are off.
    if (finish == Finish::solid) {
        made.base = fill;
        made.edge = white(0.07);
        made.edgeOpacity = rim;
    } else {
        made.smokeShown = !coloured;
        made.sheenShown = true;
        made.topRimShown = true;
        made.shadowOpacity = coloured ? 0.26 : 0.22;
        if (coloured) {
            made.base = fill;
            made.base.setAlphaF(fill.alphaF() * 0.94f);
            made.topRim = white(0.62);
            made.sheenFrom = white(0.3);
            made.sheenTo = white(0);
            made.sheenStart = {0.45, 1};
            made.sheenEnd = {0.55, 0.66};
            made.edge = white(0.18);
            made.edgeOpacity = 1;
        } else {
            // The base is clear here because the smoke gradient gives the tile its body.
            made.base = Qt::transparent;
            made.smokeTop = isDim ? grey(36, 36, 42, 0.78) : grey(40, 40, 48, 0.76);
            made.smokeBottom = grey(12, 12, 16, isDim ? 0.86 : 0.84);
            made.topRim = white(isDim ? 0.15 : 0.2);
            made.sheenFrom = white(isDim ? 0 : 0.075);
            made.sheenTo = white(0);
            made.sheenStart = {0, 1};
            made.sheenEnd = {0.36, 0.5};
            made.edge = white(isDim ? 0.06 : 0.075);
            made.edgeOpacity = rim;
        }
    }
    // Not capped: a light fill at full hover yields 2.4, and the painting code limits it.
    made.liftOpacity = hover * (light ? 2.4 : 1.0);
    return made;
}

double topRimFade(double height) {
    // A 72-point tile gives 0.25. Below 18 points the result is held at 1, since a gradient stop
    // must lie between 0 and 1, and the first test keeps a zero height out of the division.
    return height <= 1 ? 1.0 : std::min(18.0 / height, 1.0);
}

}  // namespace brimlatch::TileSurfaceLook
