/*
 * Supplies the list's quiet states and footer with their texts, and the companion grid and popups
 * with their sizes. The functions keep no state and work from the sessions, notices and
 * measurements passed in. NothingUnread::make fills the block's fields and detailText later joins
 * its parts into one line.
 */
#include "UI/List/ListFooter.hpp"

#include <algorithm>
#include <cmath>

#include "UI/Pickers/CompanionGridPopup.hpp"

namespace brimlatch {

std::string ListWords::allHiddenTitle(int hidden) {
    return hidden == 1 ? "The only session is hidden" : "Every session is hidden";
}

namespace {

std::string where(const MachineFilter& machine) {
    if (const auto* named = std::get_if<MachineFilter::Machine>(&machine.value)) {
        return "on " + named->name;
    }
    return "on this Mac";
}

}  // namespace

// Two parts give "2 working · 3 read or idle ·"; the closing dot leads on to whatever the view
// puts after it.
std::string NothingUnread::detailText() const {
    std::string text;
    for (const auto& part : details) {
        text += (text.empty() ? "" : " · ") + part;
    }
    return text + " ·";
}

// Five matching sessions with two working give "2 working", "3 read or idle" and the link "Show
// all 5". A part whose count is zero is left out.
NothingUnread NothingUnread::make(const std::vector<Session>& display,
                                  const MachineFilter& machine) {
    const bool everyMachine = std::holds_alternative<MachineFilter::All>(machine.value);
    int matching = 0;
    int working = 0;
    for (const auto& session : display) {
        if (machine.matches(session)) {
            ++matching;
            working += session.status.is(SessionStatus::Case::working) ? 1 : 0;
        }
    }
    NothingUnread made;
    if (matching > 0) {
        if (working > 0) {
            made.details.push_back(std::to_string(working) + " working");
        }
        if (matching - working >= 1) {
            made.details.push_back(std::to_string(matching - working) + " read or idle");
        }
        made.title = everyMachine ? "Nothing unread" : "Nothing unread " + where(machine);
        made.icon = "checkmark.circle";
        made.linkTitle = "Show all " + std::to_string(matching);
        made.linkShowsAllSessions = true;
        return made;
    }
    // No session matched the machine filter, so the whole display list counts as being elsewhere.
    const auto others = display.size();
    made.details.push_back(others == 1 ? "1 on another machine"
                                       : std::to_string(others) + " on other machines");
    made.title = "No sessions " + where(machine);
    made.icon = "server.rack";
    made.linkTitle = "Show all machines";
    made.linkShowsAllSessions = false;
    return made;
}

bool hasFooterNotes(bool codexNotice, const std::vector<BrokenMachine>& broken, bool lastHide,
                    bool hiddenSessions) {
    return codexNotice || !broken.empty() || lastHide || hiddenSessions;
}

std::optional<std::string> remoteMachineNotice(const std::vector<BrokenMachine>& broken) {
    if (broken.empty()) {
        return std::nullopt;
    }
    return broken.front().message;
}

// A width of 360 leaves 296 after the margin, or 5.28 steps of 56, so 5 columns. Clamping comes
// before the cast, so very large or negative widths still end at 7 or 3.
int gridColumns(double contentWidth) {
    const double columns = std::trunc((contentWidth - 64) / 56);
    return static_cast<int>(std::clamp(columns, 3.0, 7.0));
}

double companionReserve(int choices, int columns) {
    return latch::CompanionGridPopup::height(choices, columns) + 12;
}

// An anchor with top 300 and right 380 in a layer 400 wide gives a list limit of 288 and a shift
// of 20. With top 50 the limit stays at 72 instead of 38.
PopupLayerGeometry PopupLayerGeometry::make(const QRectF& anchor, double layerWidth) {
    PopupLayerGeometry made;
    made.backdropHeight = std::max(anchor.top() - 4, 0.0);
    made.listMaxHeight = std::max(anchor.top() - 12, 72.0);
    made.frameHeight = std::max(anchor.top() - 6, 0.0);
    made.trailingShift = layerWidth - anchor.right();
    return made;
}

}  // namespace brimlatch
