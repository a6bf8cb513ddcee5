// The list's footer and quiet states as rules: the empty-state texts, the
// notices' texts and when the footer has notes, the companion grid's column
// count and the room the list keeps for it, and where an open picker's
// popup goes above its control.
#pragma once

#include <QRectF>

#include <optional>
#include <string>
#include <vector>

#include "Core/Session/Session.hpp"
#include "Core/Store/MachineFilter.hpp"

namespace brimlatch {

namespace ListWords {

inline constexpr const char* noSessionsTitle = "No sessions running";
inline constexpr const char* noSessionsDetail =
    "Start an agent in a terminal and it shows up here.";
inline constexpr const char* allHiddenDetail =
    "Hidden sessions keep running. The line below shows them.";
inline constexpr const char* codexNotice =
    "Codex is not running Brimlatch's hooks - type /hooks in codex and press t to trust";

/// "The only session is hidden" or "Every session is hidden".
std::string allHiddenTitle(int hidden);

}  // namespace ListWords

/// The quiet block shown when a filter leaves nothing to list.
struct NothingUnread {
    std::string title;
    /// The detail parts, joined with " · " and followed by " ·".
    std::vector<std::string> details;
    std::string icon;
    std::string linkTitle;
    /// The link sets the unread filter back to all; otherwise the machine
    /// filter.
    bool linkShowsAllSessions = true;

    std::string detailText() const;

    /// From the display sessions under the current machine filter.
    static NothingUnread make(const std::vector<Session>& display, const MachineFilter& machine);
};

/// One machine the remote viewing cannot reach, with its message.
struct BrokenMachine {
    std::string name;
    std::string message;
};

/// Whether the footer carries any note above its band (it then gets 4
/// points on top).
bool hasFooterNotes(bool codexNotice, const std::vector<BrokenMachine>& broken, bool lastHide,
                    bool hiddenSessions);

/// The notice for the first broken machine only.
std::optional<std::string> remoteMachineNotice(const std::vector<BrokenMachine>& broken);

/// The companion grid's columns for the panel's content width: 3 to 7.
int gridColumns(double contentWidth);
/// The height the list keeps free for an open companion grid.
double companionReserve(int choices, int columns);

/// Where the list's popup layer puts an open picker above its control.
struct PopupLayerGeometry {
    double backdropHeight = 0;
    double listMaxHeight = 0;
    double frameHeight = 0;
    /// How far left the popup's trailing edge moves from the layer's.
    double trailingShift = 0;

    static PopupLayerGeometry make(const QRectF& anchor, double layerWidth);
};

}  // namespace brimlatch
