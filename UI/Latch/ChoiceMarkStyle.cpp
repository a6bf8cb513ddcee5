/*
 * Chooses colours for choice marks and option rows, on the dark panel or on a lit tile. The static
 * functions hold the rules and take the tile as an optional; the ...For variants turn a fill
 * colour into that optional through LatchButtonStyle::litFrom and forward to them, so both ways in
 * give the same colours.
 */
#include "UI/Latch/ChoiceMarkStyle.hpp"

#include "UI/Latch/Ink.hpp"
#include "UI/Latch/LatchButtonStyle.hpp"
#include "UI/Latch/Palette.hpp"

namespace brimlatch::latch {

QColor ChoiceMarkStyle::accent(const QColor& signal, const std::optional<LitTile>& lit) {
    return lit ? lit->ink : signal;
}

QColor ChoiceMarkStyle::border(bool selected, const QColor& signal,
                               const std::optional<LitTile>& lit) {
    return selected ? accent(signal, lit) : Ink::resolve(Ink::Role::Text3, lit);
}

QColor ChoiceMarkStyle::check(const QColor& signal, const std::optional<LitTile>& lit) {
    // The selection colour on a lit tile is the tile's ink, so a check in ink would vanish on it;
    // the tile's fill shows instead.
    return lit ? lit->fill : Palette::onSignal(signal);
}

QColor ChoiceMarkStyle::optionRow(bool pressed, bool hovered, const std::optional<LitTile>& lit) {
    const QColor raised2 = Ink::resolve(Ink::Role::Raised2, lit);
    // Pressed is tested first because a pressed row is usually hovered too.
    if (pressed) {
        return raised2;
    }
    return hovered ? Palette::withOpacity(raised2, 0.6) : QColor(Qt::transparent);
}

QColor ChoiceMarkStyle::accentFor(const QColor& signal, const QColor& litFill) const {
    return accent(signal, LatchButtonStyle::litFrom(litFill));
}

QColor ChoiceMarkStyle::borderFor(bool selected, const QColor& signal,
                                  const QColor& litFill) const {
    return border(selected, signal, LatchButtonStyle::litFrom(litFill));
}

QColor ChoiceMarkStyle::checkFor(const QColor& signal, const QColor& litFill) const {
    return check(signal, LatchButtonStyle::litFrom(litFill));
}

QColor ChoiceMarkStyle::optionRowFor(bool pressed, bool hovered, const QColor& litFill) const {
    return optionRow(pressed, hovered, LatchButtonStyle::litFrom(litFill));
}

}  // namespace brimlatch::latch
