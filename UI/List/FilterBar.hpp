// The filter bar's rules: what it counts, what it offers, which width
// variants it tries, and the machine menu button's rows, titles and popup
// geometry. The bar changes nothing itself; its actions go to the screen's
// view model.
#pragma once

#include <QRectF>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Core/Session/Session.hpp"
#include "Core/Store/MachineFilter.hpp"
#include "Core/Store/MachineFilterMenu.hpp"
#include "Core/Store/SessionStoreValues.hpp"
#include "UI/Pickers/NotchPickerState.hpp"

namespace brimlatch {

namespace latch {
class PanelPresence;
}

/// What one evaluation of the bar hands every variant.
struct FilterBarContent {
    MachineFilterMenu menu;
    MachineFilter selection;
    /// The display sessions the machine filter takes in, in display order;
    /// they point into the given list.
    std::vector<const Session*> scoped;
    /// Those of them asking the user or with an unread finish or failure.
    std::vector<const Session*> unread;

    FilterBarContent(const std::vector<std::string>& configured,
                     const std::vector<Session>& display,
                     const std::optional<std::string>& storedMachine);

    bool hasMenu() const { return !menu.choices.empty(); }
    /// Something mark all read would mark: an unread finish or failure, or a
    /// question left at the end of a turn.
    bool canMarkRead() const;
};

/// One width variant of the bar.
struct FilterBarFit {
    enum class Trailing { words, shortWords, least };
    enum class Machine { full, shortTitle, cut, glyph };
    Trailing trailing = Trailing::words;
    Machine machine = Machine::full;

    /// In the order tried, widest first; without a machine menu only the
    /// first three.
    static std::vector<FilterBarFit> variants(bool hasMenu);
    /// The first variant whose ideal width fits, else the last.
    static std::size_t choose(const std::vector<double>& idealWidths, double offered);

    friend bool operator==(const FilterBarFit&, const FilterBarFit&) = default;
};

/// After mark all read: the marked cards are no longer held in place, so
/// they may fold into the earlier section at once.
void releaseMarkedTiles(latch::PanelPresence* presence, const MarkedRead& marked);

namespace FilterBarWords {

/// "All, 3 sessions".
std::string segmentAccessibility(const std::string& title, int count);
/// "3 marked read" or "3 read", nothing for the narrowest step.
std::optional<std::string> receiptText(int count, FilterBarFit::Trailing step);
/// "3 marked read".
std::string receiptTooltip(int count);
/// "Undo marking 3 read".
std::string undoAccessibility(int count);

}  // namespace FilterBarWords

/// A length limit for the machine title.
struct TitleWidth {
    double floor = 0;
    double cap = 0;

    /// Measured with no width proposed: never more than `floor`, so a long
    /// name does not decide which variant fits.
    double ideal(double childIdeal) const;
    /// Measured at `proposed`: what the row leaves, up to `cap`.
    double proposed(double width, double childIdeal, double childMeasured) const;
};

namespace MachineFilterControl {

/// "all", "this-mac" or "machine:<name>".
std::string rowID(const MachineFilter& filter);
/// "All machines", "This Mac" or the name.
std::string rowTitle(const MachineFilter& filter);
/// The picker's rows, one per menu choice; choosing one calls `choose`.
std::vector<NotchPickerState::Row> rows(const MachineFilterMenu& menu,
                                        const MachineFilter& selection,
                                        const std::function<void(const MachineFilter&)>& choose);
/// The button's title in a variant; nothing where only the icon shows.
std::optional<std::string> title(FilterBarFit::Machine fit, const MachineFilter& selection);
/// The title's (floor, cap); nothing in the glyph variant.
std::optional<TitleWidth> titleWidth(FilterBarFit::Machine fit);
std::string tooltip(const MachineFilter& selection);
std::string accessibilityLabel(const MachineFilter& selection);

}  // namespace MachineFilterControl

/// Where the machine menu's popup goes under its button, in the layer's
/// coordinates.
struct MachineMenuGeometry {
    double scrimTop = 0;
    double scrimHeight = 0;
    double listX = 0;
    double listY = 0;
    double maxHeight = 0;

    static MachineMenuGeometry make(const QRectF& anchor, double width, double height,
                                    double listWidth);
};

}  // namespace brimlatch
