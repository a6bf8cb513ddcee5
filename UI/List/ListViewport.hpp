// How tall the open list may grow and what it shows: the viewport that snaps
// to whole rows, the two out-of-sight pills that count the cards above and
// below it, the folding of asks when three or more cards ask at once, and
// the deck's columns. Pure functions of measured values.
#pragma once

#include <QColor>
#include <QRectF>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Core/Session/Session.hpp"

namespace brimlatch {

class AnswerFeedback;

namespace ListViewport {

/// Room a card needs below its frame before the next row may be cut.
inline constexpr double rowGap = 14;
/// A card showing less than this counts as out of sight.
inline constexpr double sightMargin = 40;
/// The lane of pills under the viewport.
inline constexpr double laneHeight = 38;
/// The least height the list may take.
inline constexpr double floorHeight = 80;

/// The viewport for content of this height under `cap`: the content when it
/// fits, else the end of the last whole row that fits when that leaves at
/// most 60 points empty, else the cap.
double height(double content, double cap, const std::vector<double>& rowEnds);

using Frames = std::vector<std::pair<std::string, QRectF>>;

/// The ids whose card shows less than 40 points inside top…bottom, split
/// into those above and those below.
std::pair<std::vector<std::string>, std::vector<std::string>> outOfSight(const Frames& frames,
                                                                         double top, double bottom);

}  // namespace ListViewport

/// The list's height limits, from the sheet's ceiling and the footer.
struct ListRoom {
    double ceiling = 0;
    double footerHeight = 0;
    double contentHeight = 0;

    double room() const { return ceiling - footerHeight; }
    /// The rows are taller than the room (or than 80 points).
    bool overflows() const;
    /// The most the viewport may take; with overflow the lane's 38 points
    /// are kept free.
    double cap() const;
    /// Whether the out-of-sight lane shows under the scroll view.
    bool laneShows() const { return overflows(); }
};

/// The viewport's height: `content` snapped to the shown cards' row ends.
double viewportHeight(const ListRoom& room, const ListViewport::Frames& shownFrames);

/// One out-of-sight pill.
struct OutOfSight {
    int count = 0;
    bool below = false;
    /// Present when the pill counts sessions that wait for the user.
    std::optional<QColor> lit;
    std::string target;

    /// Nothing for no sessions. Waiting sessions, when there are any, are
    /// the ones counted, coloured by the first of them; the target is the one
    /// nearest the viewport.
    static std::optional<OutOfSight> make(const std::vector<Session>& sessions, bool below);

    /// "2 waiting below", "3 more above".
    std::string text() const;
    /// "2 waiting on you below, scroll to them".
    std::string accessibilityLabel() const;
    /// The symbol of the pill's arrow.
    std::string symbol() const { return below ? "arrow.down" : "arrow.up"; }
};

/// The asks folded to a line: none under three asks; otherwise every ask but
/// the open one (`openAskID` when it asks, else the first).
std::set<std::string> foldedAsks(const std::vector<Session>& sessions,
                                 const std::optional<std::set<std::string>>& holding,
                                 const std::optional<std::string>& openAskID,
                                 const AnswerFeedback& feedback);

/// Two columns only in a regular-width panel at a text scale up to 1.2.
int deckColumns(bool regularWidth, double textScale);

}  // namespace brimlatch
