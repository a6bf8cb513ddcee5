/*
 * Maps colour roles to concrete colours. onDark() serves the dark panel from the palette and a few
 * fixed values, while resolve() falls back to it without a tile and otherwise derives colours from
 * the tile's ink or from black. Nothing is stored, so the result depends on the arguments and the
 * palette.
 */
#include "UI/Latch/Ink.hpp"

#include "UI/Latch/Palette.hpp"

namespace brimlatch::latch {
namespace {

QColor black(double opacity) {
    return Palette::withOpacity(Qt::black, opacity);
}
QColor white(double opacity) {
    return Palette::withOpacity(Qt::white, opacity);
}

}  // namespace

QColor Ink::onDark(Role role) {
    switch (role) {
        case Role::Text1:
            return Palette::text1();
        case Role::Text2:
            return Palette::text2();
        case Role::Text3:
            return Palette::text3();
        case Role::Text4:
            return Palette::text4();
        case Role::Line:
            return white(0.08);
        case Role::LineStrong:
            return white(0.16);
        case Role::Raised:
            return Palette::tile();
        case Role::Raised2:
            return Palette::tile2();
        case Role::Sunken:
            return QColor(7, 7, 8);
    }
    // Reached only by a value outside the enumerators, which gets the main text colour.
    return Palette::text1();
}

QColor Ink::resolve(Role role, const std::optional<LitTile>& lit) {
    if (!lit) {
        return onDark(role);
    }
    switch (role) {
        case Role::Text1:
            return lit->ink;
        case Role::Text2:
            return Palette::withOpacity(lit->ink, 0.92);
        // Text roles fade the tile's own ink in steps, so they keep its hue.
        case Role::Text3:
            return Palette::withOpacity(lit->ink, 0.84);
        case Role::Text4:
            return Palette::withOpacity(lit->ink, 0.42);
        case Role::Line:
            // Lines and surfaces are translucent black rather than the dark panel's white, so the
            // tile's fill shows through. Sunken, opaque on the dark panel, also lets a little
            // through here.
            return black(0.12);
        case Role::LineStrong:
            return black(0.26);
        case Role::Raised:
            return black(0.1);
        case Role::Raised2:
            return black(0.12);
        case Role::Sunken:
            return black(0.84);
    }
    return lit->ink;
}

QColor Ink::signalInk(const QColor& colour, const std::optional<LitTile>& lit) {
    return lit ? lit->ink : colour;
}

}  // namespace brimlatch::latch
