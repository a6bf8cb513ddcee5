// The open list's state that outlives one evaluation: the held order and its
// release, the held tiles, the finish sightings and the marking of the seen
// finishes once the panel has closed. Everything else is worked out again
// from the store, the settings and the panel on every evaluation. Its timed
// steps run on the main actor's clock.
#pragma once

#include <QMetaObject>
#include <QRectF>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Core/Runtime/Signal.hpp"
#include "Core/Runtime/TimerHandle.hpp"
#include "Core/Session/Session.hpp"
#include "UI/List/ListOrder.hpp"
#include "UI/List/ListViewport.hpp"

namespace brimlatch {

class AnswerFeedback;
class SessionStore;
class UserDefaults;

namespace latch {
class PanelPresence;
}

class ExpandedListModel {
  public:
    /// One finish of one session: a session that finishes again is a new one.
    struct SightedFinish {
        std::string id;
        Session::FinishMark mark;
        /// The session id and a text form of the mark.
        std::string key() const;
        friend bool operator==(const SightedFinish&, const SightedFinish&) = default;
    };

    /// How long a finished card stays in view before it counts as seen.
    static constexpr std::chrono::milliseconds sightingDelay{1500};
    /// A card at least this share inside the viewport is in view.
    static constexpr double sightedShare = 0.6;

    ExpandedListModel(SessionStore& store, UserDefaults& defaults, AnswerFeedback& feedback,
                      latch::PanelPresence* presence);
    ~ExpandedListModel();
    ExpandedListModel(const ExpandedListModel&) = delete;
    ExpandedListModel& operator=(const ExpandedListModel&) = delete;

    /// The configured remote machines' names; none without remote viewing.
    std::function<std::vector<std::string>()> configuredMachines;
    /// Called each time the list comes to show (not when it first appears).
    std::function<void()> listOpened;
    /// Told after anything this model holds changed.
    Signal<> changed;

    // Inputs from the panel.
    void setContent(ListContent content);
    const ListContent& content() const { return content_; }
    void setExpanded(bool expanded);
    bool isExpanded() const { return expanded_; }
    void setVisible(bool visible);
    /// The first showing: runs the reactions that also run at once.
    void appear();
    /// Reads the store and settings again and reacts to what changed.
    void refresh();

    // Measured by the view.
    void setCeiling(double ceiling);
    void setContentHeight(double height);
    void setFooterHeight(double height);
    void setScrollOffset(double offset);
    /// Kept at once (`shownFrames` reads it straight away); the evaluation it
    /// moves runs once on the next turn, however many cards report in this
    /// one. A frame that did not move starts nothing.
    void reportRowFrame(const std::string& id, const QRectF& frame);
    void setOpenAskID(std::optional<std::string> id) { openAskID_ = std::move(id); }

    // One evaluation.
    SessionFilter filter() const;
    MachineFilter machine() const;
    ListOrder order() const;
    std::optional<std::vector<Session>> spotlight() const { return order().spotlight(); }
    std::vector<Session> rows() const { return order().rows(); }
    bool isListShowing() const;
    ListRoom room() const;
    double viewportHeight() const;
    ListViewport::Frames shownFrames() const;
    /// The sessions out of sight above and below the viewport.
    std::pair<std::vector<Session>, std::vector<Session>> outOfSight() const;
    std::set<std::string> foldedAsks(const std::vector<Session>& sessions) const;
    std::set<std::string> liveTiles() const;
    /// The unread finishes whose cards are in view now, in row order.
    std::vector<SightedFinish> sightedFinishes() const;
    /// Whether a filter leaves nothing to list while sessions run.
    bool showsNothingUnread() const;

    // State.
    const std::optional<std::vector<std::string>>& heldOrder() const { return heldOrder_; }
    bool isReleasing() const { return releaseOrder_.isActive(); }
    const std::vector<SightedFinish>& shownFinishes() const { return shownFinishes_; }
    bool isReadingShown() const { return readShown_.isActive(); }

    // Reactions, also callable on their own.
    void holdOrder(bool showing);
    void considerSighting(const std::vector<SightedFinish>& inView);
    void readShownFinishes(bool expanded);

  private:
    std::chrono::milliseconds settleDelay() const;
    void takeHeldOrder();
    void release();
    void markShown();

    SessionStore& store_;
    UserDefaults& defaults_;
    AnswerFeedback& feedback_;
    latch::PanelPresence* presence_;
    ListContent content_;
    bool expanded_ = false;
    bool visible_ = true;
    bool appeared_ = false;

    double ceiling_ = 0;
    double contentHeight_ = 0;
    double footerHeight_ = 0;
    double scrollOffset_ = 0;
    std::map<std::string, QRectF> rowFrames_;
    // A whole list lays out in one turn and every card reports its frame:
    // evaluating and publishing the list on each report made opening a long
    // list quadratic.
    bool framesMoved_ = false;
    // Gone with the model: a posted evaluation finds it no more.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::optional<std::string> openAskID_;

    std::optional<std::vector<std::string>> heldOrder_;
    TimerHandle releaseOrder_;
    std::map<std::string, TimerHandle> sightings_;
    std::vector<SightedFinish> shownFinishes_;
    TimerHandle readShown_;

    // What the reactions last saw.
    bool wasListShowing_ = false;
    std::vector<std::string> lastRowIDs_;
    SessionFilter lastFilter_ = SessionFilter::all;
    MachineFilter lastMachine_;
    std::set<std::string> lastLiveTiles_;
    std::vector<SightedFinish> lastSighted_;
    bool refreshing_ = false;

    Connection sessionsChanged_;
    Connection openConversationChanged_;
    Connection silenceChanged_;
    Connection filterChanged_;
    Connection machineChanged_;
    QMetaObject::Connection presenceChanged_;
};

}  // namespace brimlatch
