/*
 * Turns measured heights and frames into the list's height, its out-of-sight pills and its folded
 * asks, keeping no state between calls. `ListRoom` derives a cap from the ceiling, footer and
 * content, and `viewportHeight()` passes it with the row ends to `ListViewport::height()`.
 * `outOfSight()` splits the cards by side, and `OutOfSight::make()` describes one side's sessions
 * as a pill.
 */
#include "UI/List/ListViewport.hpp"

#include <algorithm>

#include "UI/Card/SessionSignal.hpp"
#include "UI/List/DeckRows.hpp"

namespace brimlatch {

// With content 900 and cap 300, row ends 120, 250, 400 give 250, as only 50 points stay empty;
// ends 120, 230, 400 would leave 70, so the result is 300.
double ListViewport::height(double content, double cap, const std::vector<double>& rowEnds) {
    // Empty content still gets a height of one point.
    const double c = std::max(content, 1.0);
    if (c <= cap) {
        return c;
    }
    std::optional<double> last;
    for (const double end : rowEnds) {
        if (end <= cap) {
            // Taking the maximum lets the row ends arrive in any order.
            last = std::max(last.value_or(end), end);
        }
    }
    // Not even the first row fits, so it is cut at the cap.
    if (!last) {
        return cap;
    }
    return cap - *last <= 60 ? *last : cap;
}

std::pair<std::vector<std::string>, std::vector<std::string>> ListViewport::outOfSight(
    const Frames& frames, double top, double bottom) {
    std::pair<std::vector<std::string>, std::vector<std::string>> split;
    for (const auto& [id, frame] : frames) {
        // With top 0 and bottom 500, a card ending at 39 is above and one starting at 461 is
        // below; one showing exactly 40 points is in sight.
        if (frame.bottom() < top + sightMargin) {
            split.first.push_back(id);
        } else if (frame.top() > bottom - sightMargin) {
            split.second.push_back(id);
        }
    }
    return split;
}

bool ListRoom::overflows() const {
    // Compares with the same floor that `cap()` grants: a room of 60 with content of 70 does not
    // overflow, since the list gets 80 anyway.
    return contentHeight > std::max(room(), ListViewport::floorHeight);
}

double ListRoom::cap() const {
    // A ceiling of 600, a footer of 60 and content of 900 leave a room of 540, of which 502 go to
    // the viewport.
    const double free = overflows() ? room() - ListViewport::laneHeight : room();
    return std::max(free, ListViewport::floorHeight);
}

double viewportHeight(const ListRoom& room, const ListViewport::Frames& shownFrames) {
    std::vector<double> ends;
    ends.reserve(shownFrames.size());
    for (const auto& [id, frame] : shownFrames) {
        // The gap belongs to the row's end, so a viewport snapped there shows the card with its
        // space below and nothing of the next row.
        ends.push_back(frame.bottom() + ListViewport::rowGap);
    }
    return ListViewport::height(room.contentHeight, room.cap(), ends);
}

// `lit` is set only when some session asks; `text()` and `accessibilityLabel()` choose their words
// by it.
std::optional<OutOfSight> OutOfSight::make(const std::vector<Session>& sessions, bool below) {
    std::vector<const Session*> waiting;
    for (const auto& session : sessions) {
        if (session.status.isAsking()) {
            waiting.push_back(&session);
        }
    }
    OutOfSight pill;
    pill.below = below;
    if (!waiting.empty()) {
        pill.count = static_cast<int>(waiting.size());
        pill.lit = signalColor(*waiting.front());
        // With sessions listed from top to bottom, the nearest one is the first of those below and
        // the last of those above.
        pill.target = (below ? waiting.front() : waiting.back())->id;
        return pill;
    }
    if (sessions.empty()) {
        return std::nullopt;
    }
    pill.count = static_cast<int>(sessions.size());
    pill.target = (below ? sessions.front() : sessions.back()).id;
    return pill;
}

std::string OutOfSight::text() const {
    return std::to_string(count) + (lit ? " waiting " : " more ") + (below ? "below" : "above");
}

std::string OutOfSight::accessibilityLabel() const {
    return std::to_string(count) + (lit ? " waiting on you " : " more sessions ") +
           (below ? "below" : "above") + ", scroll to them";
}

std::set<std::string> foldedAsks(const std::vector<Session>& sessions,
                                 const std::optional<std::set<std::string>>& holding,
                                 const std::optional<std::string>& openAskID,
                                 const AnswerFeedback& feedback) {
    std::vector<std::string> asks;
    for (const auto& session : sessions) {
        if (DeckRows::kind(session, holding, feedback) == TileKind::ask) {
            asks.push_back(session.id);
        }
    }
    if (asks.size() < 3) {
        return {};
    }
    // An `openAskID` that no longer asks is ignored and the first ask stays open: asks a, b, c
    // fold a and c when b is open, but b and c when the id is unknown.
    const bool named = openAskID && std::find(asks.begin(), asks.end(), *openAskID) != asks.end();
    const std::string open = named ? *openAskID : asks.front();
    std::set<std::string> folded(asks.begin(), asks.end());
    folded.erase(open);
    return folded;
}

int deckColumns(bool regularWidth, double textScale) {
    return regularWidth && textScale <= 1.2 ? 2 : 1;
}

}  // namespace brimlatch
