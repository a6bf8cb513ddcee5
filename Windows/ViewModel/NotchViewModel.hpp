// One screen's notch panel as its views see it: whether it is collapsed,
// peeking or expanded, and everything that decides that on this screen (the
// pointer, clicks, holds, pickers, text entry, the edge strip), the sheet's
// content and heights, the collapsed bar's width, the list's filters and the
// bar's announcements. Qt-free; a screen has one, made with its panel window.
// Main actor only; every delay runs on the main actor's timers.
//
// The aspects live in files of their own: NotchViewModel.cpp (presentation,
// pointer, holds, sheet, filters), NotchViewModelAnnouncements.cpp and
// NotchViewModelStrip.cpp.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Core/Runtime/Signal.hpp"
#include "Core/Runtime/TimerHandle.hpp"
#include "Core/Runtime/WeakSelf.hpp"
#include "Core/Store/BarAnnouncement.hpp"
#include "Core/Store/BarAnnouncementQueue.hpp"
#include "Core/Store/MachineFilter.hpp"
#include "Core/Store/SessionFilter.hpp"
#include "Core/Store/SessionStoreValues.hpp"
#include "UI/Attention/AttentionCoordinator.hpp"
#include "UI/Attention/PanelPresentation.hpp"
#include "UI/Halo/HaloPlan.hpp"
#include "UI/Halo/HaloReach.hpp"
#include "UI/Latch/Spring.hpp"
#include "Windows/Geometry/EdgeFrames.hpp"
#include "Windows/Geometry/EdgeGeometry.hpp"
#include "Windows/Geometry/NotchGeometry.hpp"
#include "Windows/ViewModel/PanelCarry.hpp"
#include "Windows/ViewModel/SheetContent.hpp"
#include "Windows/ViewModel/StripInteraction.hpp"

namespace brimlatch {

class NotchPickerState;
class PrivacyGuard;
class SessionStore;
class UserDefaults;

class NotchViewModel {
  public:
    using WindowIdentity = AttentionCoordinator::WindowIdentity;

    /// The observed properties, named in `changed`. `presentation`,
    /// `collapsedWidth` and `showsAnnouncement` are derived: they are told
    /// when a new evaluation differs from the last one told.
    enum class Property {
        isHovering,
        isClickOpen,
        holdOpen,
        edgeBase,
        storedStripPosition,
        strip,
        pointerInside,
        hoveredStripBrand,
        sheetContent,
        markedRead,
        expandedHeight,
        sheetHeight,
        isPointerOnBar,
        announcementPhase,
        announcementHasNext,
        announcementHasUrgent,
        isAnnouncementPaused,
        hidesBarMarks,
        presentation,
        collapsedWidth,
        showsAnnouncement,
    };

    /// Where the bar's announcements stand.
    struct AnnouncementPhase {
        struct playing {
            BarAnnouncement announcement;
            friend bool operator==(const playing&, const playing&) = default;
        };
        /// Taken away before its natural end.
        struct withdrawing {
            BarAnnouncement announcement;
            friend bool operator==(const withdrawing&, const withdrawing&) = default;
        };
        struct idle {
            friend bool operator==(const idle&, const idle&) = default;
        };
        /// The first event arrived; the start waits to collect more.
        struct gathering {
            friend bool operator==(const gathering&, const gathering&) = default;
        };

        std::variant<playing, withdrawing, idle, gathering> value = idle{};

        template <class Case>
        bool is() const {
            return std::holds_alternative<Case>(value);
        }
        /// The announcement playing or withdrawing, if any.
        const BarAnnouncement* current() const;

        friend bool operator==(const AnnouncementPhase&, const AnnouncementPhase&) = default;
    };

    // Timing.
    static constexpr std::chrono::milliseconds hoverDelay{180};
    static constexpr std::chrono::milliseconds leaveGrace{250};
    static constexpr std::chrono::milliseconds gatheringDelay{120};
    static constexpr std::chrono::seconds firstWatchdog{45};
    static constexpr std::chrono::milliseconds haloExit{400};
    static constexpr double stripDragThreshold = 8;

    /// `privacy` absent counts as never active. `edge` present makes this an
    /// edge-strip panel for the life of the model. `stripPlaceKey` is the
    /// screen's key among the stored strip positions.
    NotchViewModel(NotchGeometry geometry, SessionStore& store, AttentionCoordinator& coordinator,
                   PrivacyGuard* privacy, NotchPickerState& pickers, UserDefaults& defaults,
                   std::optional<EdgeGeometry> edge, std::optional<std::string> stripPlaceKey,
                   double defaultStripPosition);
    ~NotchViewModel();
    NotchViewModel(const NotchViewModel&) = delete;
    NotchViewModel& operator=(const NotchViewModel&) = delete;

    /// The store and coordinator the model reads, for the views it drives.
    SessionStore& store() const { return store_; }
    AttentionCoordinator& coordinator() const { return coordinator_; }

    // Observed state.
    const NotchGeometry& geometry() const { return geometry_; }
    /// The pointer has rested on the bar for 0.18 s.
    bool isHovering() const { return isHovering_; }
    /// Notch mode: opened by a click, or by opening an announcement.
    bool isClickOpen() const { return isClickOpen_; }
    /// Something besides the pointer holds the panel expanded.
    bool holdOpen() const { return holdOpen_; }
    /// Notch mode: the pointer is over the bar now, without delay.
    bool isPointerOnBar() const { return isPointerOnBar_; }
    const SheetContent& sheetContent() const { return sheetContent_; }
    /// The last mark-all-read, kept for its undo.
    const std::optional<MarkedRead>& markedRead() const { return markedRead_; }
    /// The height the expanded panel asks for, bar included.
    double expandedHeight() const { return expandedHeight_; }
    /// The height the sheet last reported.
    double sheetHeight() const { return sheetHeight_; }
    /// The motion of the latest `sheetHeight` change; absent for a jump.
    const std::optional<latch::Spring>& sheetHeightMotion() const { return sheetHeightMotion_; }
    /// Fires after an observed property changed (never for an equal write).
    Signal<Property>& changed() { return changed_; }

    // Set by the screen controller.
    /// The panel this model drives, as the text fields inside it register
    /// it with the coordinator; absent once it is gone.
    std::optional<WindowIdentity> window;
    /// Told the presentation whenever the applied presentation or collapsed
    /// width changes; called on a later turn of the main actor.
    std::function<void(PanelPresentation)> onPresentationChange;
    /// Makes the panel give up the key status a conversation gave it, and
    /// resign key unless a text field holds it.
    std::function<void()> onReleaseKey;
    /// Whether account usage is read and shown; absent while there is no
    /// usage store.
    std::function<bool()> isUsageEnabled;
    /// The enabled remote machines' display names; none by default.
    std::function<std::vector<std::string>()> configuredMachines;

    // Presentation, width and concealment.
    PanelPresentation presentation() const;
    double collapsedWidth() const;
    /// The bar's recent width change while it still settles.
    std::optional<halo::HaloPlan::BarGrowth> barGrowth() const;
    bool isBarConcealed(bool hideWhenIdle) const;

    // From the screen controller and the window manager.
    void setHovering(bool hovering);
    /// The pointer moved over the bar.
    void pointerMoved();
    /// The pointer moved while outside the panel.
    void pointerMovedOutside();
    void setHoldOpen(bool hold);
    /// The panel is about to be dropped: stops every pending timer.
    void panelWillClose();
    void adopt(const PanelCarry& carry);
    /// Applies the presentation and width after any change that can move or
    /// resize the panel.
    void syncFrame();

    // From the views.
    void handleCollapsedClick();
    void reportSheetHeight(double height);
    void reportContentHeight(double height);
    /// The spotlight gives way to the full list with its sessions pinned.
    void showAllSessions();
    /// Sheet-height reports animate with `motion` for `seconds`.
    void movesSheet(latch::Spring motion, double seconds);

    // The list's filters.
    void chooseFilter(SessionFilter filter);
    MachineFilter machineFilter() const;
    void chooseMachine(const MachineFilter& machine);
    void markAllRead();
    void undoMarkAllRead();
    /// Forgets the last mark-all-read without undoing it (the panel closed).
    void clearMarkedRead();

    // Bar announcements (NotchViewModelAnnouncements.cpp).
    const AnnouncementPhase& announcementPhase() const { return announcementPhase_; }
    /// Another announcement waits.
    bool announcementHasNext() const { return announcementHasNext_; }
    /// A waiting announcement outranks the one shown.
    bool announcementHasUrgent() const { return announcementHasUrgent_; }
    bool isAnnouncementPaused() const { return isAnnouncementPaused_; }
    /// The collapsed bar clears its marks while an announcement takes it.
    bool hidesBarMarks() const { return hidesBarMarks_; }
    /// The halo's reach, the raw value of its option set.
    halo::HaloReach announcementReach() const { return announcementReach_; }
    bool showsAnnouncement() const;
    /// Told when the halo's reach changes; called on a later turn of the main
    /// actor.
    std::function<void()> onAnnouncementRegionChange;

    void announce(const BarAnnouncementEvent& event);
    void cancelAnnouncements(const std::string& because);
    void announcementReached(const UUID& id, halo::HaloReach reach);
    void announcementScheduled(const UUID& id, double remaining);
    void announcementCovered(const UUID& id);
    void announcementEnded(const UUID& id);
    /// The user clicked the halo: open a spotlight of its sessions.
    void openAnnouncement();

    // The edge strip (NotchViewModelStrip.cpp).
    bool isEdge() const { return edgeBase_.has_value(); }
    const std::optional<EdgeGeometry>& edgeBase() const { return edgeBase_; }
    /// The strip's placement now: the drag's position while dragging, else
    /// the stored one.
    std::optional<EdgeGeometry> edge() const;
    std::optional<EdgeFrames> edgeFrames() const;
    const StripInteraction& strip() const { return strip_; }
    /// 0 at the top of the band, 1 at the bottom.
    double storedStripPosition() const { return storedStripPosition_; }
    /// Edge mode: the pointer is over the edge panel.
    bool pointerInside() const { return pointerInside_; }
    /// The brand of the strip mark under the pointer: absent when none,
    /// present but empty for the mark of sessions without a brand.
    const std::optional<std::optional<AgentBrand>>& hoveredStripBrand() const {
        return hoveredStripBrand_;
    }

    /// Window y grows downwards from the window's top.
    void pressStrip(double atWindowY);
    void moveStrip(double toWindowY);
    void openStrip();
    void putStripDown(double position);
    /// The strip's own drag gesture ended: a press that never dragged is a
    /// click and opens the panel; a drag puts the strip down where it is.
    void endStripGesture();
    /// The button went up anywhere.
    void pointerReleased();
    void closeStrip(const std::string& because);
    void setHoveredStripBrand(const std::optional<std::optional<AgentBrand>>& brand);
    /// The window manager re-placed this screen's edge panel.
    void refreshEdge(const Rect& band, double defaultPosition);

  private:
    enum class AnnouncementBlock { privacy, panelOpen, snoozed };

    // Presentation, pointer, holds.
    bool isPrivate() const;
    bool isSnoozed() const;
    bool hasRightWingItem() const;
    void releaseHolds(const std::string& because);
    latch::Spring openSpring() const;
    /// Tells the derived properties whose value changed.
    void refreshDerived();
    /// An input of the presentation or of the announcements changed.
    void inputsChanged();

    // Announcements.
    std::optional<AnnouncementBlock> announcementBlock() const;
    bool isUrgent(const BarAnnouncementEvent& event, const BarAnnouncement& against) const;
    void playNextAnnouncement();
    void watchAnnouncements();
    void reviewAnnouncements();
    void armWatchdog(Duration after);
    void noteWhatWaits();
    void withdrawAnnouncement(const std::string& because, bool dropQueue);
    void endAnnouncementRun();
    void endPause();

    // Strip.
    void edgePointer(bool inside);
    std::optional<double> storedPosition() const;

    // Setters that notify only on a real change.
    /// True when the value really changed (and was told).
    template <class Value>
    bool assign(Value& field, Value value, Property property);
    void setIsHovering(bool value) { assign(isHovering_, value, Property::isHovering); }
    // Inputs of the presentation: a change also reaches the announcements.
    void setIsClickOpen(bool value) {
        if (assign(isClickOpen_, value, Property::isClickOpen)) {
            inputsChanged();
        }
    }
    void setHoldOpenValue(bool value) {
        if (assign(holdOpen_, value, Property::holdOpen)) {
            inputsChanged();
        }
    }
    void setStrip(StripInteraction value) {
        if (assign(strip_, std::move(value), Property::strip)) {
            inputsChanged();
        }
    }
    void setSheetContent(SheetContent value) {
        assign(sheetContent_, std::move(value), Property::sheetContent);
    }
    void setPhase(AnnouncementPhase value) {
        assign(announcementPhase_, std::move(value), Property::announcementPhase);
    }
    void setHidesBarMarks(bool value) { assign(hidesBarMarks_, value, Property::hidesBarMarks); }

    const NotchGeometry geometry_;
    SessionStore& store_;
    AttentionCoordinator& coordinator_;
    PrivacyGuard* const privacy_;
    NotchPickerState& pickers_;
    UserDefaults& defaults_;

    bool isHovering_ = false;
    bool isClickOpen_ = false;
    bool holdOpen_ = false;
    std::optional<EdgeGeometry> edgeBase_;
    const std::optional<std::string> stripPlaceKey_;
    double defaultStripPosition_;
    double storedStripPosition_;
    StripInteraction strip_;
    TimerHandle stripTask_;
    bool pointerInside_ = false;
    std::optional<std::optional<AgentBrand>> hoveredStripBrand_;
    SheetContent sheetContent_;
    std::optional<MarkedRead> markedRead_;
    double expandedHeight_ = 120;
    double sheetHeight_ = 0;
    std::optional<latch::Spring> sheetHeightMotion_;
    std::optional<Instant> growsSheetUntil_;
    std::optional<latch::Spring> sheetMotion_;
    TimerHandle hoverTask_;
    PanelPresentation lastAppliedPresentation_ = PanelPresentation::collapsed;
    double lastAppliedCollapsedWidth_ = 0;
    struct WidthChange {
        double from = 0;
        Instant at;
    };
    std::optional<WidthChange> lastWidthChange_;
    bool isPointerOnBar_ = false;
    bool opensWithoutPointer_ = false;

    AnnouncementPhase announcementPhase_;
    bool announcementHasNext_ = false;
    bool announcementHasUrgent_ = false;
    bool isAnnouncementPaused_ = false;
    bool hidesBarMarks_ = false;
    Duration pauseLimit_ = std::chrono::seconds(10);
    Duration announcementSlack_ = std::chrono::seconds(2);
    halo::HaloReach announcementReach_;
    BarAnnouncementQueue announcementQueue_;
    TimerHandle announcementStart_;
    TimerHandle announcementWatchdog_;
    Duration pauseLeft_{};
    std::optional<Instant> pausedSince_;
    TimerHandle pauseTask_;
    std::int64_t looksAtStart_ = 0;
    bool isWatchingAnnouncements_ = false;

    // The derived values last told.
    PanelPresentation toldPresentation_ = PanelPresentation::collapsed;
    double toldCollapsedWidth_ = 0;
    bool toldShowsAnnouncement_ = false;

    Signal<Property> changed_;
    std::vector<Connection> inputs_;
    WeakSelf<NotchViewModel> self_{this};
};

}  // namespace brimlatch

namespace brimlatch {

template <class Value>
bool NotchViewModel::assign(Value& field, Value value, Property property) {
    if (field == value) {
        return false;
    }
    field = std::move(value);
    changed_.emit(property);
    return true;
}

}  // namespace brimlatch
