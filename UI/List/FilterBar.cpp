/*
 * Decides what the filter bar shows and how it shrinks, without drawing or storing anything.
 * FilterBarContent resolves the stored machine against the menu, then narrows the display list to
 * the sessions that machine takes in. FilterBarFit lists the width variants and picks one from
 * measured widths, and the word and machine functions turn the picked steps into text, leaving out
 * what a narrow step has no room for. Most of this is computed from the arguments alone;
 * releaseMarkedTiles is the exception, as it writes back to the panel's presence.
 */
#include "UI/List/FilterBar.hpp"

#include <algorithm>

#include "UI/Latch/PanelPresence.hpp"
#include "UI/List/ListOrder.hpp"

namespace brimlatch {

namespace {

// A session in any other status gives a null pointer and counts as false, so the inquiry is read
// only while the session waits for input.
bool closesTurnOnQuestion(const Session& session) {
    const auto* waiting = session.status.as<SessionStatus::WaitingForInput>();
    return waiting && waiting->inquiry.closesTurn == true;
}

bool hasUnreadFinish(const Session& session) {
    return (session.status.is(SessionStatus::Case::done) ||
            session.status.is(SessionStatus::Case::failed)) &&
           session.readness() == Session::Readness::unread;
}

}  // namespace

// The selection is resolved through the menu, so menu must stay declared before selection. Both
// lists keep pointers into display, which must outlive this object and must not be resized or
// reordered meanwhile.
FilterBarContent::FilterBarContent(const std::vector<std::string>& configured,
                                   const std::vector<Session>& display,
                                   const std::optional<std::string>& storedMachine)
    : menu(configured, display), selection(menu.resolve(storedMachine)) {
    for (const auto& session : display) {
        if (!selection.matches(session)) {
            continue;
        }
        scoped.push_back(&session);
        if (ListOrder::isUnread(session)) {
            unread.push_back(&session);
        }
    }
}

// Scans scoped rather than unread, because the test differs from ListOrder::isUnread: a session
// waiting on a question that does not close its turn has nothing to mark here.
bool FilterBarContent::canMarkRead() const {
    return std::any_of(scoped.begin(), scoped.end(), [](const Session* session) {
        return hasUnreadFinish(*session) || closesTurnOnQuestion(*session);
    });
}

void releaseMarkedTiles(latch::PanelPresence* presence, const MarkedRead& marked) {
    if (!presence || !presence->heldTiles()) {
        return;
    }
    // Edits a copy and hands the whole set back through the setter; ids that are not held are
    // simply skipped.
    auto held = *presence->heldTiles();
    for (const auto& id : marked.ids) {
        held.remove(QString::fromStdString(id));
    }
    presence->setHeldTiles(std::move(held));
}

std::vector<FilterBarFit> FilterBarFit::variants(bool hasMenu) {
    using T = Trailing;
    using M = Machine;
    // The trailing words give way first while the machine title stays full. Only when they are at
    // their least does the title start to shrink.
    std::vector<FilterBarFit> made{
        {T::words, M::full}, {T::shortWords, M::full}, {T::least, M::full}};
    if (hasMenu) {
        made.insert(made.end(),
                    {{T::least, M::shortTitle}, {T::least, M::cut}, {T::least, M::glyph}});
    }
    return made;
}

// The widths must come in the order of variants, since the result is an index into that list. With
// widths 300, 240 and 180, an offer of 240 gives 1, as an exact fit counts, and an offer of 100
// gives 2 although nothing fits. An empty list gives 0, which is then no valid index.
std::size_t FilterBarFit::choose(const std::vector<double>& idealWidths, double offered) {
    for (std::size_t index = 0; index < idealWidths.size(); ++index) {
        if (idealWidths[index] <= offered) {
            return index;
        }
    }
    return idealWidths.empty() ? 0 : idealWidths.size() - 1;
}

std::string FilterBarWords::segmentAccessibility(const std::string& title, int count) {
    return title + ", " + std::to_string(count) + " session" + (count == 1 ? "" : "s");
}

std::optional<std::string> FilterBarWords::receiptText(int count, FilterBarFit::Trailing step) {
    switch (step) {
        case FilterBarFit::Trailing::words:
            return std::to_string(count) + " marked read";
        case FilterBarFit::Trailing::shortWords:
            return std::to_string(count) + " read";
        case FilterBarFit::Trailing::least:
            break;
    }
    return std::nullopt;
}

std::string FilterBarWords::receiptTooltip(int count) {
    return std::to_string(count) + " marked read";
}

std::string FilterBarWords::undoAccessibility(int count) {
    return "Undo marking " + std::to_string(count) + " read";
}

// With a floor of 40, a name 90 wide reports 40 and a name 25 wide reports 25.
double TitleWidth::ideal(double childIdeal) const {
    return std::min(floor, childIdeal);
}

// With a cap of 120 and 200 on offer, a name 150 wide gets 120, while one 80 wide keeps its own
// measured width and is not stretched.
double TitleWidth::proposed(double width, double childIdeal, double childMeasured) const {
    const double p = std::min(cap, width);
    return p < childIdeal ? p : childMeasured;
}

std::string MachineFilterControl::rowID(const MachineFilter& filter) {
    const std::string stored = filter.storedForm();
    return stored.empty() ? "all" : stored;
}

std::string MachineFilterControl::rowTitle(const MachineFilter& filter) {
    if (const auto* machine = std::get_if<MachineFilter::Machine>(&filter.value)) {
        return machine->name;
    }
    return std::holds_alternative<MachineFilter::All>(filter.value) ? "All machines" : "This Mac";
}

std::vector<NotchPickerState::Row> MachineFilterControl::rows(
    const MachineFilterMenu& menu, const MachineFilter& selection,
    const std::function<void(const MachineFilter&)>& choose) {
    std::vector<NotchPickerState::Row> made;
    made.reserve(menu.choices.size());
    for (const auto& choice : menu.choices) {
        // The callback captures copies of choose and choice, so a row stays usable after the menu
        // and the arguments are gone.
        made.push_back({rowID(choice), rowTitle(choice), choice == selection,
                        [choose, choice] { choose(choice); }});
    }
    return made;
}

// Only the title for all machines changes wording: "All machines", then "Machines", then nothing.
// A named machine keeps its name up to the cut step, where titleWidth lets it be squeezed instead.
std::optional<std::string> MachineFilterControl::title(FilterBarFit::Machine fit,
                                                       const MachineFilter& selection) {
    using M = FilterBarFit::Machine;
    const bool all = std::holds_alternative<MachineFilter::All>(selection.value);
    switch (fit) {
        case M::full:
            return rowTitle(selection);
        case M::shortTitle:
            return all ? std::string("Machines") : rowTitle(selection);
        case M::cut:
            return all ? std::nullopt : std::optional(rowTitle(selection));
        case M::glyph:
            break;
    }
    return std::nullopt;
}

std::optional<TitleWidth> MachineFilterControl::titleWidth(FilterBarFit::Machine fit) {
    switch (fit) {
        case FilterBarFit::Machine::full:
        case FilterBarFit::Machine::shortTitle:
            return TitleWidth{120, 120};
        case FilterBarFit::Machine::cut:
            // The lower floor makes the title count for at most 40 when variants are compared, yet
            // it may still grow to 120 if the row has room.
            return TitleWidth{40, 120};
        case FilterBarFit::Machine::glyph:
            break;
    }
    return std::nullopt;
}

std::string MachineFilterControl::tooltip(const MachineFilter& selection) {
    if (const auto* machine = std::get_if<MachineFilter::Machine>(&selection.value)) {
        return "Showing sessions on " + machine->name;
    }
    return std::holds_alternative<MachineFilter::All>(selection.value)
               ? "Show one machine's sessions"
               : "Showing sessions on this Mac";
}

std::string MachineFilterControl::accessibilityLabel(const MachineFilter& selection) {
    return "Machine: " + rowTitle(selection);
}

// For an anchor with left 300 and bottom 40 in a 400 by 500 layer and a list 180 wide, the list
// sits at x 212, y 46 with a height limit of 440. The right margin of 8 pulls it left of the
// button, but the left margin of 8 wins when both cannot hold. The height limit never drops below
// 72, even in a very short layer.
MachineMenuGeometry MachineMenuGeometry::make(const QRectF& anchor, double width, double height,
                                              double listWidth) {
    MachineMenuGeometry made;
    made.scrimTop = anchor.bottom() + 4;
    made.scrimHeight = std::max(height - (anchor.bottom() + 4), 0.0);
    made.maxHeight = std::max(height - (anchor.bottom() + 6) - 14, 72.0);
    made.listX = std::max(std::min(width - listWidth - 8, anchor.left()), 8.0);
    made.listY = anchor.bottom() + 6;
    return made;
}

}  // namespace brimlatch
