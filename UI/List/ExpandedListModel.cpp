/*
 * Works out what the open list shows and reacts when one evaluation differs from the last. Changes
 * in the store, the settings, the panel and the view's measures lead to refresh(), which does
 * nothing until appear() has taken the first snapshot. While the list shows, its order is frozen
 * in heldOrder_, and closing it releases that order after a settle delay. Finishes take a second
 * path: sightedFinishes() finds the cards in view, considerSighting() times them into
 * shownFinishes_, and markShown() tells the store after the panel closes.
 */
#include "UI/List/ExpandedListModel.hpp"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <unordered_map>

#include "Actions/Answers/AnswerFeedback.hpp"
#include "Core/Runtime/MainActor.hpp"
#include "Core/Store/MachineFilterMenu.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "UI/Latch/MotionSpeed.hpp"
#include "UI/Latch/NotchMotion.hpp"
#include "UI/Latch/PanelPresence.hpp"
#include "UI/List/DeckRows.hpp"

namespace brimlatch {

namespace {

constexpr const char* sessionFilterKey = "sessionFilter";

QSet<QString> qtSet(const std::set<std::string>& ids) {
    QSet<QString> made;
    made.reserve(static_cast<qsizetype>(ids.size()));
    for (const auto& id : ids) {
        made.insert(QString::fromStdString(id));
    }
    return made;
}

// No value means that no tiles are held, which callers can tell apart from a held set that is
// empty.
std::optional<std::set<std::string>> heldSet(const latch::PanelPresence* presence) {
    if (!presence || !presence->heldTiles()) {
        return std::nullopt;
    }
    std::set<std::string> held;
    for (const auto& id : *presence->heldTiles()) {
        held.insert(id.toStdString());
    }
    return held;
}

std::vector<std::string> idsOf(const std::vector<Session>& sessions) {
    std::vector<std::string> ids;
    ids.reserve(sessions.size());
    for (const auto& session : sessions) {
        ids.push_back(session.id);
    }
    return ids;
}

std::vector<std::string> idsOf(const std::vector<const Session*>& sessions) {
    std::vector<std::string> ids;
    ids.reserve(sessions.size());
    for (const auto* session : sessions) {
        ids.push_back(session->id);
    }
    return ids;
}

}  // namespace

// Seventeen significant digits give each distinct double its own text, so a session that finishes
// again at another time gets a new key. Session "a" done at 0.5 seconds gives "a", a line break
// and "done:0.5". The longest such number takes 24 characters, which fits the buffer. A mark that
// is not Done must be a Failure, or std::get throws.
std::string ExpandedListModel::SightedFinish::key() const {
    if (const auto* done = std::get_if<Session::FinishMark::Done>(&mark.value)) {
        char exact[32];
        std::snprintf(exact, sizeof exact, "%.17g", done->at.secondsSinceReferenceDate);
        return id + "\ndone:" + exact;
    }
    const auto& failure = std::get<Session::FinishMark::Failure>(mark.value);
    return id + "\nfailure:" + failure.key;
}

ExpandedListModel::ExpandedListModel(SessionStore& store, UserDefaults& defaults,
                                     AnswerFeedback& feedback, latch::PanelPresence* presence)
    : store_(store), defaults_(defaults), feedback_(feedback), presence_(presence) {
    sessionsChanged_ =
        store_.sessionsChanged().connect([this](const SessionsChange&) { refresh(); });
    // An open conversation empties sightedFinishes(), so opening or closing one has to be
    // evaluated like a change of sessions.
    openConversationChanged_ = store_.changed().connect([this](SessionStore::Property property) {
        if (property == SessionStore::Property::openConversationID ||
            property == SessionStore::Property::introIsRunning) {
            refresh();
        }
    });
    silenceChanged_ = store_.silence().changed().connect([this] { refresh(); });
    filterChanged_ = defaults_.observe(sessionFilterKey, [this] { refresh(); });
    machineChanged_ = defaults_.observe(sessionMachineFilterKey, [this] { refresh(); });
    if (presence_) {
        presenceChanged_ =
            QObject::connect(presence_, &latch::PanelPresence::shownChanged, [this] { refresh(); });
    }
}

ExpandedListModel::~ExpandedListModel() {
    // The lambda was connected without a context object, so Qt would go on calling it with a
    // dangling this if the presence outlived the model.
    QObject::disconnect(presenceChanged_);
}

void ExpandedListModel::setContent(ListContent content) {
    content_ = std::move(content);
    refresh();
}

// The refresh comes first: with expanded_ already false it finds no finish in view and drops the
// running sightings, before readShownFinishes() looks at those that completed.
void ExpandedListModel::setExpanded(bool expanded) {
    if (expanded == expanded_) {
        return;
    }
    expanded_ = expanded;
    refresh();
    if (appeared_) {
        readShownFinishes(expanded_);
    }
}

void ExpandedListModel::setVisible(bool visible) {
    visible_ = visible;
    // The presence is told before the refresh because sightedFinishes() asks it whether the panel
    // is on screen.
    if (presence_) {
        presence_->setOnScreen(visible);
    }
    refresh();
}

void ExpandedListModel::appear() {
    MainThread::assertOnMainThread();
    if (presence_) {
        presence_->setOnScreen(visible_);
    }
    appeared_ = true;
    wasListShowing_ = isListShowing();
    // The order is held before the snapshots below are taken, so they record the rows and live
    // tiles as they stand under the held order, and the next refresh() does not take the hold
    // itself for a change.
    holdOrder(wasListShowing_);
    lastRowIDs_ = idsOf(order().rowPointers());
    lastFilter_ = filter();
    lastMachine_ = machine();
    lastLiveTiles_ = liveTiles();
    lastSighted_ = sightedFinishes();
    considerSighting(lastSighted_);
    changed.emit();
}

void ExpandedListModel::refresh() {
    MainThread::assertOnMainThread();
    if (!appeared_ || refreshing_) {
        return;
    }
    // Reactions below call out to the presence and to listOpened. If either leads back here, the
    // nested call returns at once, and the passes of the outer call pick up the state.
    refreshing_ = true;
    // This evaluation reads every frame reported so far.
    framesMoved_ = false;
    // Reactions change what the next evaluation sees; evaluate again until
    // nothing the reactions watch moves.
    for (int pass = 0; pass < 4; ++pass) {
        const bool showing = isListShowing();
        const auto sighted = sightedFinishes();
        const auto ids = idsOf(order().rowPointers());
        const auto nowFilter = filter();
        const auto nowMachine = machine();
        const auto live = liveTiles();
        bool moved = false;
        // Opening the list, traced: the first pass sees showing turn true, holds the order and
        // sets moved; the second reads the rows under that order, finds showing unchanged and
        // normally ends the loop.
        if (showing != wasListShowing_) {
            wasListShowing_ = showing;
            holdOrder(showing);
            moved = true;
            if (showing && listOpened) {
                listOpened();
            }
        }
        if (sighted != lastSighted_) {
            lastSighted_ = sighted;
            considerSighting(sighted);
        }
        const bool spotlit = spotlight().has_value();
        if (ids != lastRowIDs_) {
            lastRowIDs_ = ids;
            // A held order is rewritten to the rows just listed, so sessions that joined or left
            // since are accounted for. Under a spotlight the rows are not the whole list, and
            // adopting them would lose the held places.
            if (heldOrder_ && !spotlit) {
                heldOrder_ = ids;
            }
        }
        if (nowFilter != lastFilter_ || !(nowMachine == lastMachine_)) {
            lastFilter_ = nowFilter;
            lastMachine_ = nowMachine;
            // Another filter lists other sessions, so the order is taken afresh instead of being
            // carried over. This changes what order() returns, hence another pass.
            if (heldOrder_ && !spotlit) {
                takeHeldOrder();
                moved = true;
            }
        }
        if (live != lastLiveTiles_) {
            lastLiveTiles_ = live;
            // Held tiles only grow here: with a and b held and b and c live, the set becomes a, b
            // and c, so a tile that is no longer live keeps its hold until the order is retaken or
            // released.
            if (presence_ && presence_->heldTiles()) {
                auto grown = *presence_->heldTiles();
                grown.unite(qtSet(live));
                presence_->setHeldTiles(std::move(grown));
            }
        }
        if (!moved) {
            break;
        }
    }
    refreshing_ = false;
    // Emitted once per refresh, whatever the number of passes, and even if no reaction ran, since
    // a new measure alone can move the viewport. The guard is already down, so a listener that
    // calls refresh() gets a real evaluation.
    changed.emit();
}

void ExpandedListModel::setCeiling(double ceiling) {
    ceiling_ = ceiling;
    refresh();
}

void ExpandedListModel::setContentHeight(double height) {
    contentHeight_ = height;
    refresh();
}

void ExpandedListModel::setFooterHeight(double height) {
    footerHeight_ = height;
    refresh();
}

void ExpandedListModel::setScrollOffset(double offset) {
    scrollOffset_ = offset;
    refresh();
}

void ExpandedListModel::reportRowFrame(const std::string& id, const QRectF& frame) {
    const auto [at, added] = rowFrames_.try_emplace(id, frame);
    if (!added) {
        if (at->second == frame) {
            return;
        }
        at->second = frame;
    }
    if (framesMoved_) {
        return;
    }
    framesMoved_ = true;
    // A refresh() that runs before this task has already read the new frames and cleared
    // framesMoved_, so the task then has nothing to do. The alive check must stay first, because
    // framesMoved_ is read through this.
    MainActor::current().post([this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.lock() || !framesMoved_) {
            return;
        }
        framesMoved_ = false;
        refresh();
    });
}

SessionFilter ExpandedListModel::filter() const {
    return sessionFilter(defaults_.optionalString(sessionFilterKey));
}

// The stored choice is resolved against a menu built from the current machines and sessions, so
// the result can change while the setting does not. That is why refresh() compares the resolved
// value.
MachineFilter ExpandedListModel::machine() const {
    const MachineFilterMenu menu(
        configuredMachines ? configuredMachines() : std::vector<std::string>{},
        store_.displaySessions());
    return menu.resolve(defaults_.optionalString(sessionMachineFilterKey));
}

ListOrder ExpandedListModel::order() const {
    return ListOrder{store_.displaySessions(), content_, filter(), machine(), heldOrder_};
}

// A spotlight does not count as the list showing. Entering one on an open panel starts the release
// delay, and leaving it in time finds the order still held.
bool ExpandedListModel::isListShowing() const {
    return expanded_ && !spotlight();
}

ListRoom ExpandedListModel::room() const {
    return {ceiling_, footerHeight_, contentHeight_};
}

double ExpandedListModel::viewportHeight() const {
    // The qualifier is needed: unqualified, the name would find this member instead of the free
    // function.
    return brimlatch::viewportHeight(room(), shownFrames());
}

// Frames are looked up by the ids listed now, so one left behind by a card no longer listed has no
// effect. Cards that have not reported yet are skipped. Revealed hidden sessions follow the rows,
// except under a spotlight.
ListViewport::Frames ExpandedListModel::shownFrames() const {
    auto ids = idsOf(order().rowPointers());
    if (!content_.spotlight && store_.silence().revealsHidden()) {
        const auto hidden = idsOf(store_.hiddenSessions());
        ids.insert(ids.end(), hidden.begin(), hidden.end());
    }
    ListViewport::Frames frames;
    for (const auto& id : ids) {
        const auto found = rowFrames_.find(id);
        if (found != rowFrames_.end()) {
            frames.emplace_back(id, found->second);
        }
    }
    return frames;
}

std::pair<std::vector<Session>, std::vector<Session>> ExpandedListModel::outOfSight() const {
    if (!room().overflows()) {
        return {};
    }
    const auto [above, below] =
        ListViewport::outOfSight(shownFrames(), scrollOffset_, scrollOffset_ + viewportHeight());
    // Most of a long list is out of sight: the sessions are looked up by id,
    // not searched for one by one.
    const auto list = order();
    std::unordered_map<std::string_view, const Session*> pool;
    for (const auto* shown : list.rowPointers()) {
        pool.try_emplace(shown->id, shown);
    }
    for (const auto& hidden : store_.hiddenSessions()) {
        pool.try_emplace(hidden.id, &hidden);
    }
    // Sessions are copied out in the order of the ids, and an id without a session is dropped.
    const auto look = [&pool](const std::vector<std::string>& ids) {
        std::vector<Session> found;
        found.reserve(ids.size());
        for (const auto& id : ids) {
            if (const auto at = pool.find(id); at != pool.end()) {
                found.push_back(*at->second);
            }
        }
        return found;
    };
    return {look(above), look(below)};
}

std::set<std::string> ExpandedListModel::foldedAsks(const std::vector<Session>& sessions) const {
    return brimlatch::foldedAsks(sessions, heldSet(presence_), openAskID_, feedback_);
}

std::set<std::string> ExpandedListModel::liveTiles() const {
    return liveTileSet(store_.displaySessions(), feedback_);
}

std::vector<ExpandedListModel::SightedFinish> ExpandedListModel::sightedFinishes() const {
    // Without a presence, expanded_ alone decides whether the panel counts as open.
    if (!expanded_ || (presence_ && !(presence_->isExpanded() && presence_->isOnScreen())) ||
        store_.openConversationID()) {
        return {};
    }
    const double top = scrollOffset_;
    const double bottom = scrollOffset_ + viewportHeight();
    const bool overflows = room().overflows();
    std::vector<SightedFinish> sighted;
    const auto list = order();
    for (const auto* shown : list.rowPointers()) {
        const Session& session = *shown;
        if (!session.status.is(SessionStatus::Case::done) ||
            session.readness() != Session::Readness::unread) {
            continue;
        }
        const auto found = rowFrames_.find(session.id);
        if (found == rowFrames_.end()) {
            continue;
        }
        const QRectF& frame = found->second;
        // With the viewport from 0 to 400, a card from 350 to 450 shows 50 of its 100 and falls
        // short of the 60 it needs. Scrolled by 10 it shows 60 and counts. A card wholly outside
        // gives a negative value. When nothing overflows, a reported frame is enough.
        const double visible = std::min(bottom, frame.bottom()) - std::max(top, frame.top());
        if (overflows && visible < sightedShare * frame.height()) {
            continue;
        }
        if (const auto mark = session.finishMark()) {
            sighted.push_back({session.id, *mark});
        }
    }
    return sighted;
}

// A filter on one machine counts as well as the unread filter. With neither set, an empty list has
// some other cause and this returns false.
bool ExpandedListModel::showsNothingUnread() const {
    const auto list = order();
    return !list.spotlight() &&
           (list.filter == SessionFilter::unread ||
            !std::holds_alternative<MachineFilter::All>(list.machine.value)) &&
           list.rowPointers().empty() && !store_.displaySessions().empty();
}

std::chrono::milliseconds ExpandedListModel::settleDelay() const {
    return latch::NotchMotion::settle(latch::MotionSpeed::current(defaults_));
}

void ExpandedListModel::takeHeldOrder() {
    // The held tiles are replaced by the live ones here, not merged as in refresh().
    heldOrder_ = order().openingOrder();
    if (presence_) {
        presence_->setHeldTiles(qtSet(liveTiles()));
    }
}

void ExpandedListModel::holdOrder(bool showing) {
    // Showing again within the delay cancels the release, and since heldOrder_ is still set, the
    // same order stays. The timer checks isListShowing() once more before it lets go.
    releaseOrder_.cancel();
    if (showing) {
        if (!heldOrder_) {
            takeHeldOrder();
        }
        return;
    }
    releaseOrder_ = MainActor::current().after(settleDelay(), [this] {
        if (!isListShowing()) {
            release();
        }
    });
}

void ExpandedListModel::release() {
    heldOrder_.reset();
    if (presence_ && presence_->heldTiles()) {
        presence_->setHeldTiles(std::nullopt);
    }
    store_.silence().setLastHide(std::nullopt);
    store_.silence().setRevealsHidden(false);
    // Resetting heldOrder_ notifies nobody by itself, so the rows take their unheld order through
    // this call.
    refresh();
}

void ExpandedListModel::considerSighting(const std::vector<SightedFinish>& inView) {
    std::set<std::string> keys;
    for (const auto& finish : inView) {
        keys.insert(finish.key());
    }
    // A finish that left the view loses its entry, so coming back starts the full 1.5 seconds
    // again. An entry whose timer has fired stays while its card is in view, which keeps a second
    // timer from starting.
    std::erase_if(sightings_, [&](const auto& entry) { return !keys.contains(entry.first); });
    for (const auto& finish : inView) {
        const auto key = finish.key();
        if (sightings_.contains(key)) {
            continue;
        }
        // The finish is captured by value because inView is gone when the timer fires. The search
        // keeps a finish that was scrolled away and seen again from being listed twice.
        sightings_[key] = MainActor::current().after(sightingDelay, [this, finish] {
            if (std::find(shownFinishes_.begin(), shownFinishes_.end(), finish) ==
                shownFinishes_.end()) {
                shownFinishes_.push_back(finish);
            }
        });
    }
}

void ExpandedListModel::readShownFinishes(bool expanded) {
    // Reopening within the delay cancels the marking but keeps shownFinishes_, so the next close
    // marks those finishes along with any new ones.
    readShown_.cancel();
    if (expanded || shownFinishes_.empty()) {
        return;
    }
    readShown_ = MainActor::current().after(settleDelay(), [this] { markShown(); });
}

void ExpandedListModel::markShown() {
    // The list is emptied before the store is called, so store signals raised by the marking find
    // no finish still waiting. The mark goes along with the id to name the very finish that was
    // seen.
    const auto taken = std::exchange(shownFinishes_, {});
    for (const auto& finish : taken) {
        store_.markShownFinishRead(finish.id, finish.mark);
    }
}

}  // namespace brimlatch
