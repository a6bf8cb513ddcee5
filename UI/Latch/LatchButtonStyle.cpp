/*
 * Works out the text and fill colours of a capsule button from its kind, the signal colour, the
 * interaction state and the tile under it. The static functions hold the rules and take an
 * optional lit tile. The QML entry points pack their flags into a State, turn the lit fill into
 * that optional through one shared conversion, and call them. Nothing is stored, so the same
 * arguments give the same choice of colour.
 */
#include "UI/Latch/LatchButtonStyle.hpp"

#include "UI/Latch/Ink.hpp"
#include "UI/Latch/Oklab.hpp"
#include "UI/Latch/Palette.hpp"

namespace brimlatch::latch {
namespace {

QColor black(double opacity) {
    return Palette::withOpacity(Qt::black, opacity);
}

}  // namespace

// The disabled check comes before the kind, so a disabled button of any kind gets the same faint
// ink. The pressed flag is not read here.
QColor LatchButtonStyle::foreground(Kind kind, const QColor& signal, State state,
                                    const std::optional<LitTile>& lit) {
    if (!state.enabled) {
        return Ink::resolve(Ink::Role::Text4, lit);
    }
    switch (kind) {
        case Kind::Secondary:
            return Ink::resolve(Ink::Role::Text1, lit);
        case Kind::Quiet:
            return Ink::resolve(state.hovered ? Ink::Role::Text1 : Ink::Role::Text2, lit);
        case Kind::Primary:
            // On a lit tile the primary fill turns to black shades instead of the signal, so its
            // text is white there; elsewhere the ink has to suit the signal fill.
            return lit ? QColor(Qt::white) : Palette::onSignal(signal);
    }
    return Ink::resolve(Ink::Role::Text1, lit);
}

// Within each chain pressed is tested before hovered, because a pressed button is normally hovered
// too and the press has to win.
QColor LatchButtonStyle::fill(Kind kind, const QColor& signal, State state,
                              const std::optional<LitTile>& lit) {
    switch (kind) {
        case Kind::Primary:
            if (lit) {
                // Disabled is tested first, so a disabled primary shows neither press nor hover.
                return !state.enabled  ? black(0.12)
                       : state.pressed ? QColor(42, 42, 45)
                       : state.hovered ? QColor(28, 28, 30)
                                       : QColor(Qt::black);
            }
            return !state.enabled  ? Palette::tile2()
                   : state.pressed ? Oklab::mix(signal, Qt::black, 0.18)
                   : state.hovered ? Oklab::mix(signal, Qt::white, 0.12)
                                   : signal;
        case Kind::Secondary:
            if (lit) {
                // Hover counts only while enabled: a disabled, hovered, unpressed button keeps the
                // resting 0.12.
                return state.pressed                    ? black(0.24)
                       : state.hovered && state.enabled ? black(0.18)
                                                        : black(0.12);
            }
            return state.pressed                    ? Palette::tile()
                   : state.hovered && state.enabled ? QColor(56, 56, 60)
                                                    : Palette::tile2();
        case Kind::Quiet:
            if (lit) {
                return state.pressed ? black(0.18) : state.hovered ? black(0.1) : black(0);
            }
            return state.pressed   ? Palette::tile()
                   : state.hovered ? Palette::tile2()
                                   : QColor(Qt::transparent);
    }
    return Palette::tile2();
}

// An invalid colour is how QML says there is no lit tile; it becomes an empty optional, which
// selects the dark-panel branches.
std::optional<LitTile> LatchButtonStyle::litFrom(const QColor& litFill) {
    if (!litFill.isValid()) {
        return std::nullopt;
    }
    return LitTile::forSignal(litFill);
}

QColor LatchButtonStyle::foregroundFor(Kind kind, const QColor& signal, bool enabled, bool hovered,
                                       const QColor& litFill) const {
    // Pressed is passed as false because the foreground does not depend on it.
    return foreground(kind, signal, {enabled, false, hovered}, litFrom(litFill));
}

QColor LatchButtonStyle::fillFor(Kind kind, const QColor& signal, bool enabled, bool pressed,
                                 bool hovered, const QColor& litFill) const {
    return fill(kind, signal, {enabled, pressed, hovered}, litFrom(litFill));
}

}  // namespace brimlatch::latch
