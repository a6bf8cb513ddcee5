/*
 * Decides whether one screen's panel is collapsed, peeking or expanded, and derives the bar's
 * width and the sheet's heights from it. The presentation is never stored as the truth:
 * presentation() computes it from the pointer, click, strip, hold, picker and coordinator state.
 * Methods that change that state therefore end in syncFrame(), which compares the result with the
 * last applied one and posts the callback. Changes in the store, coordinator, settings and other
 * inputs arrive through signals and go to refreshDerived(), which tells listeners only about real
 * differences. Entry points that change state assert the main thread.
 */
#include "Windows/ViewModel/NotchViewModel.hpp"

#include <algorithm>
#include <cmath>

#include "Core/Runtime/MainActor.hpp"
#include "Core/Settings/AppSettings.hpp"
#include "Core/Store/AgentGrouping.hpp"
#include "Core/Store/MachineFilterMenu.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Core/Visibility/PrivacyGuard.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "UI/Latch/MotionSpeed.hpp"
#include "UI/Latch/NotchMotion.hpp"
#include "UI/Pickers/NotchPickerState.hpp"

namespace brimlatch {
namespace {

constexpr const char* selectedCharacterKey = "selectedCharacterId";
constexpr double sheetMoveSeconds = 0.4;
/// Reports this close to the last height are the same measurement.
constexpr double sheetHeightTolerance = 0.5;
/// Spring responses of the open spring a width change takes to settle.
constexpr double settlingResponses = 2.5;

// The collapsed bar's left wing, in points.
constexpr double markSpacing = 9;
constexpr double wingPadding = 14;
// The room for a waiting count of one digit; ten or more take the wider badge.
constexpr double badgeWidth = 34;
constexpr double wideBadgeWidth = 41;
constexpr double ringWidth = 23;
// The moon's extra room beside another item; a moon on its own takes snoozeAloneWidth instead.
constexpr double snoozeMoonWidth = 15;
constexpr double snoozeAloneWidth = 24;

/// The bar shows its working ring in place of an animated companion.
bool showsWorkingRing(const std::optional<std::string>& selectedCharacterId, bool anyWorking) {
    return anyWorking && selectedCharacterId &&
           (*selectedCharacterId == "none" || *selectedCharacterId == "usage");
}

Duration seconds(double value) {
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(value));
}

double secondsOf(Duration value) {
    return std::chrono::duration<double>(value).count();
}

}  // namespace

// Returns the announcement while it plays and while it is withdrawn, else null. The pointer refers
// into the phase's own value, so it must not be kept across a phase change.
const BarAnnouncement* NotchViewModel::AnnouncementPhase::current() const {
    if (const auto* shown = std::get_if<playing>(&value)) {
        return &shown->announcement;
    }
    if (const auto* leaving = std::get_if<withdrawing>(&value)) {
        return &leaving->announcement;
    }
    return nullptr;
}

NotchViewModel::NotchViewModel(NotchGeometry geometry, SessionStore& store,
                               AttentionCoordinator& coordinator, PrivacyGuard* privacy,
                               NotchPickerState& pickers, UserDefaults& defaults,
                               std::optional<EdgeGeometry> edge,
                               std::optional<std::string> stripPlaceKey,
                               double defaultStripPosition)
    : geometry_(geometry),
      store_(store),
      coordinator_(coordinator),
      privacy_(privacy),
      pickers_(pickers),
      defaults_(defaults),
      edgeBase_(std::move(edge)),
      stripPlaceKey_(std::move(stripPlaceKey)),
      defaultStripPosition_(defaultStripPosition),
      storedStripPosition_(storedPosition().value_or(defaultStripPosition)) {
    MainThread::assertOnMainThread();
    auto changedInput = [this] { inputsChanged(); };
    inputs_.push_back(store_.changed().connect([this](SessionStore::Property property) {
        if (property == SessionStore::Property::sessions ||
            property == SessionStore::Property::introIsRunning) {
            inputsChanged();
        }
    }));
    inputs_.push_back(coordinator_.changed().connect(
        [this](AttentionCoordinator::Property) { inputsChanged(); }));
    if (privacy_ != nullptr) {
        inputs_.push_back(privacy_->changed().connect(changedInput));
    }
    inputs_.push_back(pickers_.openIDChanged.connect(changedInput));
    // The bar's width and the strip's frames read settings.
    inputs_.push_back(
        defaults_.changed().connect([this](const std::string&) { refreshDerived(); }));
    // The selected character and the motion speed are read from the standard settings, not from
    // defaults_, so both need watching when they are different objects. The check avoids
    // refreshing twice when they are the same.
    if (&UserDefaults::standard() != &defaults_) {
        inputs_.push_back(UserDefaults::standard().changed().connect(
            [this](const std::string&) { refreshDerived(); }));
    }
    // The told values start at the current state, so the first refresh reports only what has
    // changed since construction.
    toldPresentation_ = presentation();
    toldCollapsedWidth_ = collapsedWidth();
    toldShowsAnnouncement_ = showsAnnouncement();
}

NotchViewModel::~NotchViewModel() = default;

// Presentation.

PanelPresentation NotchViewModel::presentation() const {
    if (isPrivate()) {
        return PanelPresentation::collapsed;
    }
    if (holdOpen_) {
        return PanelPresentation::expanded;
    }
    if (const auto& typing = coordinator_.textEntryPanel()) {
        // Without a window of its own, the model takes any panel's text entry as its own;
        // otherwise the two must match.
        if (!window || *window == *typing) {
            return PanelPresentation::expanded;
        }
    }
    if (pickers_.openID()) {
        return PanelPresentation::expanded;
    }
    if (isEdge()) {
        // A strip being dragged never shows its panel.
        if (strip_.is<StripInteraction::pressed>() || strip_.is<StripInteraction::dragging>()) {
            return PanelPresentation::collapsed;
        }
        if (strip_.is<StripInteraction::open>()) {
            return PanelPresentation::expanded;
        }
    } else if (isClickOpen_) {
        return PanelPresentation::expanded;
    }
    return coordinator_.desiredPresentation();
}

double NotchViewModel::collapsedWidth() const {
    const auto& sessions = store_.displaySessions();
    const auto groups = AgentGrouping::groups(sessions);
    const auto n = static_cast<double>(groups.size());
    // A bar of 32 gives marks of 20, one of 24 gives 18, and one below 19 stays at 13.
    const double mark = std::clamp(geometry_.barHeight - 6, 13.0, 20.0);
    double left = 0;
    if (!groups.empty()) {
        // With a bar of 32, two groups and three sessions waiting in one of them, the left wing is
        // 2 * 20 + 9 + 14 = 63, plus 34 for the badge, so 97.
        left = n * mark + (n - 1) * markSpacing + wingPadding;
        for (const auto& group : groups) {
            if (group.waitingCount > 0) {
                left += group.waitingCount < 10 ? badgeWidth : wideBadgeWidth;
            }
        }
        const bool anyWorking = std::any_of(sessions.begin(), sessions.end(), [](const Session& s) {
            return s.status.is(SessionStatus::Case::working);
        });
        if (showsWorkingRing(UserDefaults::standard().optionalString(selectedCharacterKey),
                             anyWorking)) {
            left += ringWidth;
        }
    }
    const bool snoozed = isSnoozed();
    double right = snoozed ? snoozeAloneWidth : 0;
    if (hasRightWingItem()) {
        // With a bar of 32 and a snooze running, the right wing takes 32 + 15 + 14 = 61; this
        // replaces the width of the lone moon.
        const double item = geometry_.barHeight + (snoozed ? snoozeMoonWidth : 0);
        right = item > 0 ? item + wingPadding : 0;
    }
    const double wing = std::max({left, right, 0.0});
    // Both sides get the wider wing's width, which keeps the gap in the centre. Wings needing 97
    // and 46 around a gap of 200 give 394, provided wingWidth allows 97.
    return geometry_.centerGapWidth + 2 * std::min(geometry_.wingWidth, wing);
}

std::optional<halo::HaloPlan::BarGrowth> NotchViewModel::barGrowth() const {
    if (!lastWidthChange_) {
        return std::nullopt;
    }
    const double elapsed = secondsOf(MainActor::current().now() - lastWidthChange_->at);
    // With a spring response of 0.4 seconds the growth is reported for one second after the
    // change, and then nothing is.
    if (elapsed < settlingResponses * openSpring().response) {
        return halo::HaloPlan::BarGrowth{lastWidthChange_->from, elapsed};
    }
    return std::nullopt;
}

// The bar is hidden only if every condition holds: the setting is on, nothing is announced, the
// panel is collapsed, the strip is idle or the bar not hovered, and no session wants attention.
bool NotchViewModel::isBarConcealed(bool hideWhenIdle) const {
    if (!hideWhenIdle || showsAnnouncement() || presentation() != PanelPresentation::collapsed) {
        return false;
    }
    const bool resting = isEdge() ? strip_.is<StripInteraction::idle>() : !isHovering_;
    return resting && !store_.attentionSession();
}

bool NotchViewModel::isPrivate() const {
    return privacy_ != nullptr && privacy_->isActive();
}

bool NotchViewModel::isSnoozed() const {
    const auto until = coordinator_.snoozedUntil();
    // A snooze time that has passed counts as no snooze, even while the coordinator still holds
    // it.
    return until && *until > currentDate();
}

bool NotchViewModel::hasRightWingItem() const {
    const auto selected = UserDefaults::standard().optionalString(selectedCharacterKey);
    // An absent selection also differs from "usage", so the item then depends on there being
    // sessions. With "usage" selected it depends on the callback, and an empty callback means no
    // item.
    if (selected != "usage") {
        return !store_.displaySessions().empty();
    }
    return isUsageEnabled && isUsageEnabled();
}

latch::Spring NotchViewModel::openSpring() const {
    return latch::NotchMotion::open(latch::MotionSpeed::current(UserDefaults::standard()));
}

// Frame synchronisation.

void NotchViewModel::syncFrame() {
    MainThread::assertOnMainThread();
    const auto shown = presentation();
    // Announcements end before the width is measured and the new presentation is posted, so an
    // opened panel is not reported with one still running.
    if (shown != PanelPresentation::collapsed &&
        !announcementPhase_.is<AnnouncementPhase::idle>()) {
        cancelAnnouncements("panel opened");
    }
    const double width = collapsedWidth();
    if (shown != lastAppliedPresentation_ || width != lastAppliedCollapsedWidth_) {
        // Only a change between two collapsed states is a growth of the bar; opening and closing
        // are not. A last width of 0 leaves nothing to grow from.
        if (shown == PanelPresentation::collapsed &&
            lastAppliedPresentation_ == PanelPresentation::collapsed &&
            lastAppliedCollapsedWidth_ > 0) {
            lastWidthChange_ = WidthChange{lastAppliedCollapsedWidth_, MainActor::current().now()};
        }
        lastAppliedPresentation_ = shown;
        lastAppliedCollapsedWidth_ = width;
        // The callback runs on a later turn and receives the presentation of this sync, which may
        // no longer be the current one. It is posted for a change of width alone too.
        MainActor::current().post(self_.bind([shown](NotchViewModel& self) {
            if (self.onPresentationChange) {
                self.onPresentationChange(shown);
            }
        }));
    }
    refreshDerived();
}

void NotchViewModel::refreshDerived() {
    const auto shown = presentation();
    if (shown != toldPresentation_) {
        // Stored before the signal, so a listener that causes another refresh does not get the
        // same change twice.
        toldPresentation_ = shown;
        changed_.emit(Property::presentation);
    }
    const double width = collapsedWidth();
    if (width != toldCollapsedWidth_) {
        toldCollapsedWidth_ = width;
        changed_.emit(Property::collapsedWidth);
    }
    const bool announcing = showsAnnouncement();
    if (announcing != toldShowsAnnouncement_) {
        toldShowsAnnouncement_ = announcing;
        changed_.emit(Property::showsAnnouncement);
    }
}

void NotchViewModel::inputsChanged() {
    refreshDerived();
    // The flag is cleared below before the review is posted, so a burst of changes queues one
    // review instead of one for each.
    if (!isWatchingAnnouncements_) {
        return;
    }
    // Reviewed on a later turn, never inside the change that told us.
    isWatchingAnnouncements_ = false;
    MainActor::current().post(self_.bind([](NotchViewModel& self) {
        self.reviewAnnouncements();
        self.watchAnnouncements();
    }));
}

// Pointer.

void NotchViewModel::setHovering(bool hovering) {
    MainThread::assertOnMainThread();
    if (isEdge()) {
        edgePointer(hovering);
        return;
    }
    assign(isPointerOnBar_, hovering, Property::isPointerOnBar);
    hoverTask_.cancel();
    if (hovering) {
        opensWithoutPointer_ = false;
        hoverTask_ = MainActor::current().after(hoverDelay, self_.bind([](NotchViewModel& self) {
            self.setIsHovering(true);
            self.syncFrame();
        }));
        return;
    }
    endPause();
    hoverTask_ = MainActor::current().after(leaveGrace, self_.bind([](NotchViewModel& self) {
        // The flags are cleared before releaseHolds(), which ends in syncFrame() and so computes
        // the presentation from them.
        self.setIsHovering(false);
        self.setIsClickOpen(false);
        self.opensWithoutPointer_ = false;
        self.releaseHolds("pointer left");
    }));
}

// A panel clicked open without the pointer on the bar gets no leave to close it, so the first
// movement outside stands in for one. The flag is cleared first, because each setHovering(false)
// restarts the grace period and repeated movement would keep putting off the closing.
void NotchViewModel::pointerMovedOutside() {
    MainThread::assertOnMainThread();
    if (isEdge() || !isClickOpen_ || !opensWithoutPointer_ || isPointerOnBar_) {
        return;
    }
    opensWithoutPointer_ = false;
    setHovering(false);
}

void NotchViewModel::handleCollapsedClick() {
    MainThread::assertOnMainThread();
    // Only an expanded panel ignores the click; a peeking one is opened fully.
    if (presentation() == PanelPresentation::expanded) {
        return;
    }
    if (isEdge()) {
        openStrip();
        return;
    }
    setSheetContent({});
    setIsClickOpen(true);
    opensWithoutPointer_ = !isPointerOnBar_;
    coordinator_.noteUserLooked();
    syncFrame();
}

// Holds.

void NotchViewModel::setHoldOpen(bool hold) {
    MainThread::assertOnMainThread();
    if (hold == holdOpen_) {
        return;
    }
    // A panel that is already expanded keeps its sheet; only one opened by the hold starts with
    // the default content. Ending the hold need not close the panel, since another reason may
    // still expand it.
    if (hold && presentation() != PanelPresentation::expanded) {
        setSheetContent({});
    }
    setHoldOpenValue(hold);
    syncFrame();
}

// Ends typing in this window, gives up the keyboard and dismisses an open picker, then syncs once
// for all of them. holdOpen_ is left alone, so a held panel stays expanded.
void NotchViewModel::releaseHolds(const std::string& because) {
    coordinator_.endTextEntry(window, because);
    if (window && onReleaseKey) {
        onReleaseKey();
    }
    if (pickers_.openID()) {
        pickers_.dismiss();
    }
    syncFrame();
}

// Cancels every delayed task started for strip, announcement, pause or hover, so that none fires
// on a panel being taken down. It does not sync the frame.
void NotchViewModel::panelWillClose() {
    MainThread::assertOnMainThread();
    stripTask_.cancel();
    announcementStart_.cancel();
    announcementWatchdog_.cancel();
    pauseTask_.cancel();
    hoverTask_.cancel();
    coordinator_.endTextEntry(window, "panel rebuilt");
}

void NotchViewModel::adopt(const PanelCarry& carry) {
    MainThread::assertOnMainThread();
    setSheetContent(carry.sheetContent);
    if (carry.wasOpenedByUser) {
        if (isEdge()) {
            setStrip({StripInteraction::open{}});
        } else {
            setIsClickOpen(true);
        }
    }
    if (carry.holdOpen) {
        // Sets the value directly because setHoldOpen() would reset the sheet content just carried
        // over if the panel were not yet expanded.
        setHoldOpenValue(true);
    }
    syncFrame();
}

// The sheet.

void NotchViewModel::movesSheet(latch::Spring motion, double seconds) {
    MainThread::assertOnMainThread();
    // Zero, negative and NaN durations all give a deadline of now, so later height reports are not
    // animated. The qualifier is needed because the parameter hides the helper of the same name.
    growsSheetUntil_ = MainActor::current().now() + brimlatch::seconds(seconds > 0 ? seconds : 0);
    sheetMotion_ = motion;
}

void NotchViewModel::showAllSessions() {
    MainThread::assertOnMainThread();
    const auto* spotlight = std::get_if<SheetContent::spotlight>(&sheetContent_.value);
    if (spotlight == nullptr) {
        return;
    }
    // Copied first, since setSheetContent() replaces the value that spotlight points into.
    auto ids = spotlight->ids;
    // Begun before the content changes, so the height report that follows falls within the time
    // for motion.
    movesSheet(openSpring(), sheetMoveSeconds);
    setSheetContent({SheetContent::list{std::move(ids)}});
}

void NotchViewModel::reportSheetHeight(double height) {
    MainThread::assertOnMainThread();
    // The negated test rejects NaN as well as zero and negative heights. From 300, a report of
    // 300.5 is ignored and 300.6 is taken.
    if (!(height > 0) || std::abs(height - sheetHeight_) <= sheetHeightTolerance) {
        return;
    }
    // A report before the deadline moves with the requested spring; a later one clears the motion,
    // so the height is taken without a spring.
    if (growsSheetUntil_ && *growsSheetUntil_ > MainActor::current().now()) {
        sheetHeightMotion_ = sheetMotion_ ? *sheetMotion_ : openSpring();
    } else {
        growsSheetUntil_.reset();
        sheetMotion_.reset();
        sheetHeightMotion_.reset();
    }
    assign(sheetHeight_, height, Property::sheetHeight);
}

void NotchViewModel::reportContentHeight(double height) {
    MainThread::assertOnMainThread();
    if (presentation() != PanelPresentation::expanded) {
        return;
    }
    const double visible = geometry_.screenVisibleHeight;
    // The same limits as PanelFrames::sheetCap, which must change together with these. For a
    // visible height of 800 and a bar of 32, a report of 900 becomes 672 and one of 10 becomes 32.
    const double cap = visible <= 0 ? 720 : std::clamp(std::round(visible * 0.8), 560.0, 720.0);
    const double bar = geometry_.barHeight;
    const double target = std::min(bar + cap, std::max(bar, height));
    if (std::abs(expandedHeight_ - target) > 1) {
        assign(expandedHeight_, target, Property::expandedHeight);
    }
}

// Filters.

void NotchViewModel::chooseFilter(SessionFilter filter) {
    MainThread::assertOnMainThread();
    pickers_.close("machine");
    if (filter == AppSettings::sessionFilter(defaults_)) {
        return;
    }
    // Started before the setting is written, because the write itself notifies listeners and the
    // list may change height at once.
    movesSheet(openSpring(), sheetMoveSeconds);
    defaults_.setString(AppSettings::sessionFilterKey,
                        filter == SessionFilter::unread ? "unread" : "all");
}

// The stored choice is resolved against the configured machines and the displayed sessions on each
// call, so the result can change without a new choice.
MachineFilter NotchViewModel::machineFilter() const {
    const MachineFilterMenu menu(
        configuredMachines ? configuredMachines() : std::vector<std::string>{},
        store_.displaySessions());
    return menu.resolve(defaults_.optionalString(sessionMachineFilterKey));
}

void NotchViewModel::chooseMachine(const MachineFilter& machine) {
    MainThread::assertOnMainThread();
    // Compared with the resolved filter, not the stored text, so choosing the machine already in
    // effect writes nothing.
    if (machine == machineFilter()) {
        return;
    }
    movesSheet(openSpring(), sheetMoveSeconds);
    defaults_.setString(sessionMachineFilterKey, machine.storedForm());
}

void NotchViewModel::markAllRead() {
    MainThread::assertOnMainThread();
    pickers_.close("machine");
    const auto filter = machineFilter();
    auto receipt = store_.markAllDoneRead(
        [&filter](const Session& session) { return filter.matches(session); });
    // Only sessions passing the machine filter are marked. If the store returns no receipt, an
    // earlier one stays available for undoing.
    if (receipt) {
        assign(markedRead_, std::move(receipt), Property::markedRead);
    }
}

void NotchViewModel::clearMarkedRead() {
    MainThread::assertOnMainThread();
    assign(markedRead_, std::optional<SessionStore::MarkedRead>{}, Property::markedRead);
}

void NotchViewModel::undoMarkAllRead() {
    MainThread::assertOnMainThread();
    if (!markedRead_) {
        return;
    }
    // Copied so that the store works on a value that stays intact even if a listener clears
    // markedRead_ during the undo. Clearing it afterwards makes a second undo do nothing.
    const auto receipt = *markedRead_;
    store_.undo(receipt);
    assign(markedRead_, std::optional<SessionStore::MarkedRead>{}, Property::markedRead);
}

}  // namespace brimlatch
