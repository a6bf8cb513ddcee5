// The edge strip: pressing it, dragging it along the edge and putting it
// down (where its position is stored for the screen), opening its panel with
// a click and closing it a moment after the pointer leaves.
#include <algorithm>
#include <cmath>

#include "Core/Runtime/MainActor.hpp"
#include "Core/Settings/AppSettings.hpp"
#include "Core/Store/AgentGrouping.hpp"
#include "Core/Store/EdgeStripLayout.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "Windows/ViewModel/NotchViewModel.hpp"

namespace brimlatch {
namespace {

// When true, moveStrip refuses to turn a press into a drag.
constexpr const char* edgeLockedKey = "edgeLocked";
// Passed on with the frames, where it sets the compact flag and leaves the choice of marks alone.
constexpr const char* edgeCompactKey = "edgeCompact";
/// Where the strip sits on a band without height.
constexpr double middlePosition = 0.5;

}  // namespace

// Returns a copy of the base with its position replaced: the drag's while dragging, otherwise the
// stored one. The position inside edgeBase_ itself therefore does not show. Empty when the panel
// has no edge, which callers use as their test.
std::optional<EdgeGeometry> NotchViewModel::edge() const {
    if (!edgeBase_) {
        return std::nullopt;
    }
    auto placed = *edgeBase_;
    if (const auto* drag = std::get_if<StripInteraction::dragging>(&strip_.value)) {
        placed.position = drag->position;
    } else {
        placed.position = storedStripPosition_;
    }
    return placed;
}

// Gathers what the strip draws from the sessions as they are now, so the result is a snapshot and
// is built anew on each call.
std::optional<EdgeFrames> NotchViewModel::edgeFrames() const {
    auto placed = edge();
    if (!placed) {
        return std::nullopt;
    }
    const auto& sessions = store_.displaySessions();
    std::vector<EdgeStripLayout::Mark> marks;
    for (const auto& group : AgentGrouping::groups(sessions)) {
        marks.push_back(EdgeStripLayout::Mark::from(group));
    }
    // Splits the marks into those shown and a folded remainder, so the strip's height follows the
    // arranged content, not the number of groups.
    auto arranged = EdgeStripLayout::arrange(marks);
    EdgeStripLayout::Content content;
    content.marks = std::move(arranged.shown);
    content.folded = arranged.folded;
    content.isSnoozed = isSnoozed();
    content.hasCompanion = hasRightWingItem();
    // Counts every displayed session, including those whose marks were folded away.
    content.sessionCount = static_cast<int>(sessions.size());
    const bool hasHeader = !sessions.empty() || content.isSnoozed || content.hasCompanion;
    return EdgeFrames{*placed, std::move(content), defaults_.boolean(edgeCompactKey), hasHeader};
}

// Empty without a place key. refreshEdge then uses the default position.
std::optional<double> NotchViewModel::storedPosition() const {
    if (!stripPlaceKey_) {
        return std::nullopt;
    }
    return AppSettings::edgePosition(*stripPlaceKey_, defaults_);
}

// Press, drag, put down.

void NotchViewModel::pressStrip(double atWindowY) {
    MainThread::assertOnMainThread();
    // A press on an open strip belongs to the panel's content.
    if (!isEdge() ||
        !(strip_.is<StripInteraction::idle>() || strip_.is<StripInteraction::dwelling>())) {
        return;
    }
    // Drops a pending delayed change, so it cannot act on the strip during the press.
    stripTask_.cancel();
    setStrip({StripInteraction::pressed{atWindowY}});
    syncFrame();
}

// Serves both the start and the course of a drag. The call that crosses the threshold starts the
// drag and goes on to place the strip at once.
void NotchViewModel::moveStrip(double toWindowY) {
    MainThread::assertOnMainThread();
    const auto placed = edge();
    if (!placed) {
        return;
    }
    if (const auto* press = std::get_if<StripInteraction::pressed>(&strip_.value)) {
        // A locked strip cannot be dragged; its press still ends as a click.
        if (defaults_.boolean(edgeLockedKey) ||
            !(std::abs(toWindowY - press->y) >= stripDragThreshold)) {
            // Also taken when the distance is not a number, because the comparison is written as a
            // negated "at least".
            return;
        }
        const auto frames = edgeFrames();
        if (!frames) {
            return;
        }
        const double centre = placed->stripCentreY(EdgeStripLayout::height(frames->content));
        const double top = placed->windowFrame().maxY();
        // Grab is the press minus the strip's centre in window y. With the window top at 1000, the
        // centre at 700 and a press at 310, it is 310 - 300 = 10.
        setStrip({StripInteraction::dragging{press->y - (top - centre), placed->position}});
    }
    // Looked up again because the strip may have just turned from pressed to dragging.
    const auto* drag = std::get_if<StripInteraction::dragging>(&strip_.value);
    if (drag == nullptr) {
        return;
    }
    // Window y grows downwards, screen y upwards; the band's maximum y is its top.
    const double centre = placed->windowFrame().maxY() - (toWindowY - drag->grab);
    const auto& band = placed->band;
    double position = middlePosition;
    if (band.height > 0) {
        // With grab 10, a move to 360 puts the centre at 1000 - 350 = 650. On a band 500 high
        // whose top is 900 that gives (900 - 650) / 500 = 0.5. Beyond either end the clamp holds
        // the strip at 0 or 1.
        position = std::clamp((band.maxY() - centre) / band.height, 0.0, 1.0);
    }
    // Grab stays the same through the drag, so the strip keeps its offset from the pointer instead
    // of jumping to centre on it.
    setStrip({StripInteraction::dragging{drag->grab, position}});
    refreshDerived();
}

// Takes the position by value, since the drag that held it is replaced below.
void NotchViewModel::putStripDown(double position) {
    MainThread::assertOnMainThread();
    if (stripPlaceKey_) {
        AppSettings::setEdgePosition(position, *stripPlaceKey_, defaults_);
    }
    // Updated before the strip leaves the dragging state. From then on edge() reads the stored
    // position, and the old one would make the strip jump back.
    assign(storedStripPosition_, std::clamp(position, 0.0, 1.0), Property::storedStripPosition);
    setStrip(pointerInside_ ? StripInteraction{StripInteraction::dwelling{}}
                            : StripInteraction{StripInteraction::idle{}});
    syncFrame();
}

// Once a press or drag has ended here the strip is in neither state, so a following
// pointerReleased() changes nothing.
void NotchViewModel::endStripGesture() {
    MainThread::assertOnMainThread();
    if (strip_.is<StripInteraction::pressed>()) {
        openStrip();
    } else if (const auto* drag = std::get_if<StripInteraction::dragging>(&strip_.value)) {
        putStripDown(drag->position);
    }
}

void NotchViewModel::pointerReleased() {
    MainThread::assertOnMainThread();
    if (strip_.is<StripInteraction::pressed>()) {
        // A press released away from the strip opens nothing.
        setStrip(pointerInside_ ? StripInteraction{StripInteraction::dwelling{}}
                                : StripInteraction{StripInteraction::idle{}});
        syncFrame();
    } else if (const auto* drag = std::get_if<StripInteraction::dragging>(&strip_.value)) {
        putStripDown(drag->position);
    }
}

// Open and close.

void NotchViewModel::openStrip() {
    MainThread::assertOnMainThread();
    stripTask_.cancel();
    // An expanded panel keeps what it shows. Otherwise the sheet starts as the full list with
    // nothing pinned.
    if (presentation() != PanelPresentation::expanded) {
        setSheetContent({});
    }
    setStrip({StripInteraction::open{}});
    coordinator_.noteUserLooked();
    syncFrame();
}

void NotchViewModel::closeStrip(const std::string& because) {
    MainThread::assertOnMainThread();
    stripTask_.cancel();
    // The pointer may still be over the strip, and then it rests there instead of going idle.
    setStrip(pointerInside_ ? StripInteraction{StripInteraction::dwelling{}}
                            : StripInteraction{StripInteraction::idle{}});
    releaseHolds(because);
}

// The pointer over the edge panel.

void NotchViewModel::edgePointer(bool inside) {
    // A repeated report stops here, so it does not restart the closing delay.
    if (inside == pointerInside_) {
        return;
    }
    assign(pointerInside_, inside, Property::pointerInside);
    if (inside) {
        // A press or drag is left as it is when the pointer enters or leaves, so a drag can go on
        // outside the panel.
        if (strip_.is<StripInteraction::idle>()) {
            setStrip({StripInteraction::dwelling{}});
        } else if (strip_.is<StripInteraction::open>()) {
            // Coming back within the grace time keeps the panel open.
            stripTask_.cancel();
        }
        return;
    }
    setHoveredStripBrand(std::nullopt);
    if (strip_.is<StripInteraction::dwelling>()) {
        stripTask_.cancel();
        setStrip({StripInteraction::idle{}});
    } else if (strip_.is<StripInteraction::open>()) {
        // The state is checked again when the delay ends, since the pointer may have returned or
        // the strip may have left the open state by then.
        stripTask_ = MainActor::current().after(leaveGrace, self_.bind([](NotchViewModel& self) {
            if (!self.pointerInside_ && self.strip_.is<StripInteraction::open>()) {
                self.closeStrip("pointer left");
            }
        }));
    }
}

// The outer optional being empty clears the hover, as edgePointer does on leaving. A present outer
// value with an empty inner one is a different state.
void NotchViewModel::setHoveredStripBrand(const std::optional<std::optional<AgentBrand>>& brand) {
    MainThread::assertOnMainThread();
    assign(hoveredStripBrand_, brand, Property::hoveredStripBrand);
}

void NotchViewModel::refreshEdge(const Rect& band, double defaultPosition) {
    MainThread::assertOnMainThread();
    if (!edgeBase_) {
        return;
    }
    // Just the band is replaced, and the rest of the geometry is kept.
    if (edgeBase_->band != band) {
        auto moved = *edgeBase_;
        moved.band = band;
        assign(edgeBase_, std::optional<EdgeGeometry>(moved), Property::edgeBase);
    }
    defaultStripPosition_ = defaultPosition;
    // A saved position wins over the default. During a drag edge() still answers with the drag's
    // position, so this does not move the strip under the pointer.
    assign(storedStripPosition_, storedPosition().value_or(defaultPosition),
           Property::storedStripPosition);
}

}  // namespace brimlatch
