/*
 * Carries the session list to QML: it builds an ExpandedListModel over the current source's store,
 * feeds it what the view sets and measures, and turns its answers into tile models, maps and
 * strings. Setters keep their value here as well as passing it on, so that rebuild() can replay it
 * into a new list. Store changes gather in pending_ until the list announces a change; read() then
 * takes them, refreshes the four deck models and the cached values, and has PropertyChanges tell
 * what differs. A DeckTilesModel can also keep rows that have left its list, so that their leaving
 * can be shown.
 */
#include "UI/List/ExpandedListBridge.hpp"

#include <algorithm>
#include <map>

#include "Actions/Answers/AnswerFeedback.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Core/Visibility/SilenceRuleStore.hpp"
#include "Ingestion/Install/IntegrationHealth.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "UI/List/DeckRows.hpp"
#include "UI/List/ExpandedListModel.hpp"
#include "UI/List/HiddenLines.hpp"
#include "UI/List/ListFooter.hpp"
#include "UI/List/ListServices.hpp"
#include "UI/Models/PropertyChanges.hpp"

namespace brimlatch {

namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// The order matters: show() appends the values from tileKind to enters after those a card row
// brings, and the two constants below index into the same order. A role inserted before them
// shifts both.
const QList<QByteArray> tileRoles{"sessionID",  "title",      "brand",    "rowState",
                                  "stateLabel", "stateWords", "tileKind", "folded",
                                  "ambiguous",  "leaving",    "enters"};
// Where the motion roles sit in a tile's values.
constexpr int leavingRole = 9;
constexpr int entersRole = 10;

// The parts of the list the first-launch show stages, by their QML names.
const std::pair<ListServices::ShowPart, const char*> showParts[] = {
    {ListServices::ShowPart::sheet, "sheet"},
    {ListServices::ShowPart::usage, "usage"},
    {ListServices::ShowPart::pickers, "pickers"},
    {ListServices::ShowPart::row, "row"},
};

QVariantMap pill(const std::optional<OutOfSight>& made) {
    if (!made) {
        return {};
    }
    // An unset lit travels as an invalid QVariant, which QML sees as undefined, so it stays
    // distinct from false.
    return {{"count", made->count},
            {"text", text(made->text())},
            {"accessibility", text(made->accessibilityLabel())},
            {"lit", made->lit ? QVariant(*made->lit) : QVariant()},
            {"target", text(made->target)},
            {"below", made->below}};
}

}  // namespace

DeckTilesModel::DeckTilesModel(QObject* parent) : KeyedListModel(tileRoles, parent) {}

// The two lists run in parallel: tiles[index] describes sessions[index], so there must be a tile
// for each session.
void DeckTilesModel::show(const std::vector<Session>& sessions, const std::vector<Tile>& tiles,
                          const SessionStore& store, const SessionsChange* change, bool moving) {
    cards_.show(sessions, store, change);
    // Old rows are keyed by session so that they are found whatever their new place is. They are
    // moved out of listed_, which holds nothing usable until it is assigned again further down.
    std::map<QString, Row> before;
    for (auto& row : listed_) {
        before.emplace(row.key, std::move(row));
    }
    std::vector<Row> next;
    next.reserve(sessions.size());
    for (std::size_t index = 0; index < sessions.size(); ++index) {
        auto row = cards_.rows()[index];
        const auto was = before.find(row.key);
        const bool comesBack = std::any_of(leaving_.begin(), leaving_.end(), [&](const auto& gone) {
            return gone.second.key == row.key;
        });
        // A tile keeps the way it came in while the list stays on screen;
        // one that was leaving and comes back is on screen already, and the
        // tiles a list is first seen with are simply there.
        const bool enters = moving && (was != before.end() ? was->second.values[entersRole].toBool()
                                                           : seen_ && !comesBack);
        row.values << tiles[index].deckKind << tiles[index].folded << tiles[index].ambiguous
                   << false << enters;
        next.push_back(std::move(row));
    }
    std::set<QString> stays;
    for (const auto& row : next) {
        stays.insert(row.key);
    }
    // With motion off no row may linger, so all leaving rows go. Otherwise only those go whose
    // session is listed again, since they would appear twice.
    std::erase_if(leaving_,
                  [&](const auto& gone) { return !moving || stays.contains(gone.second.key); });
    if (moving) {
        // Places are counted in the rows as last composed, leaving ones included. A row that was
        // already leaving is not in before, so it is not added a second time.
        for (int place = 0; place < static_cast<int>(rows().size()); ++place) {
            const auto& shown = rows()[place];
            if (!stays.contains(shown.key) && before.contains(shown.key)) {
                auto gone = before.at(shown.key);
                gone.values[leavingRole] = true;
                leaving_.emplace_back(place, std::move(gone));
            }
        }
    }
    listed_ = std::move(next);
    // Set only after enters was worked out above: the first pass with motion still finds it false,
    // so the tiles of that pass do not enter.
    seen_ = seen_ || moving;
    compose();
}

// Ends the stay of a leaving row. An id that is not leaving changes nothing, and the rows are then
// not composed again.
void DeckTilesModel::departed(const QString& id) {
    const auto before = leaving_.size();
    std::erase_if(leaving_, [&](const auto& gone) { return gone.second.key == id; });
    if (leaving_.size() != before) {
        compose();
    }
}

// Puts leaving rows back where they were last shown. From A B C D with B and C gone, listed_ is A
// D; B goes in at 1 and C at 2, which gives A B C D again. That works only in ascending order of
// place, hence the sort.
void DeckTilesModel::compose() {
    auto rows = listed_;
    auto gone = leaving_;
    std::stable_sort(gone.begin(), gone.end(),
                     [](const auto& one, const auto& other) { return one.first < other.first; });
    for (auto& [place, row] : gone) {
        // The list may have become too short for the old place; the row then goes at the end.
        const auto at = std::min<std::size_t>(static_cast<std::size_t>(place), rows.size());
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
    }
    update(std::move(rows));
}

ExpandedListBridge::ExpandedListBridge(QObject* parent)
    : QObject(parent),
      live_(std::make_unique<DeckTilesModel>()),
      earlier_(std::make_unique<DeckTilesModel>()),
      hiddenLive_(std::make_unique<DeckTilesModel>()),
      hiddenEarlier_(std::make_unique<DeckTilesModel>()),
      changes_(std::make_unique<PropertyChanges>(*this)) {
    servicesChanged_ = ListServices::changed().connect([this] { servicesChanged(); });
    // Called once by hand, so that a health service that is already there is watched from the
    // start.
    servicesChanged();
}

ExpandedListBridge::~ExpandedListBridge() {
    // The callbacks behind these connections capture this, so they are let go before the members
    // they use are destroyed.
    servicesChanged_ = {};
    healthChanged_ = {};
    QObject::disconnect(sourceReplaced_);
}

SessionStore* ExpandedListBridge::store() const {
    return source_ ? source_->store() : nullptr;
}

void ExpandedListBridge::setSource(card::SessionCardSource* source) {
    if (source_ == source) {
        return;
    }
    // The old source must stop triggering rebuild() here once it is no longer the one in use.
    QObject::disconnect(sourceReplaced_);
    source_ = source;
    if (source_) {
        sourceReplaced_ =
            connect(source_, &card::SessionCardSource::replaced, this, [this] { rebuild(); });
    }
    // Runs for a null source too, which empties the models. It comes before the signal so that
    // listeners already find the new state.
    rebuild();
    Q_EMIT sourceChanged();
}

void ExpandedListBridge::setPresence(latch::PanelPresence* presence) {
    if (presence_ == presence) {
        return;
    }
    presence_ = presence;
    // The list is handed the presence only when it is built, so another presence needs another
    // list.
    rebuild();
    Q_EMIT presenceChanged();
}

void ExpandedListBridge::setExpanded(bool expanded) {
    if (expanded_ == expanded) {
        return;
    }
    expanded_ = expanded;
    if (list_) {
        list_->setExpanded(expanded);
    }
    Q_EMIT expandedChanged();
}

void ExpandedListBridge::setOnScreen(bool onScreen) {
    if (onScreen_ == onScreen) {
        return;
    }
    onScreen_ = onScreen;
    if (list_) {
        list_->setVisible(onScreen);
    }
    Q_EMIT onScreenChanged();
}

void ExpandedListBridge::setSpotlight(const QStringList& ids) {
    if (spotlight_ == ids) {
        return;
    }
    spotlight_ = ids;
    if (list_) {
        list_->setContent(content());
    }
    Q_EMIT spotlightChanged();
}

void ExpandedListBridge::setPinned(const QStringList& ids) {
    if (pinned_ == ids) {
        return;
    }
    pinned_ = ids;
    if (list_) {
        list_->setContent(content());
    }
    Q_EMIT spotlightChanged();
}

ListContent ExpandedListBridge::content() const {
    const auto listed = [](const QStringList& ids) {
        std::vector<std::string> made;
        for (const auto& id : ids) {
            made.push_back(id.toStdString());
        }
        return made;
    };
    // A spotlight takes precedence: while it has ids, the pinned ids are kept but play no part in
    // the content.
    return spotlight_.isEmpty() ? ListContent::list(listed(pinned_))
                                : ListContent::spotlightOf(listed(spotlight_));
}

void ExpandedListBridge::setConfiguredMachines(const QStringList& machines) {
    if (machines_ == machines) {
        return;
    }
    machines_ = machines;
    // The list asks for the machines through the callback set in rebuild(), so it is told to
    // refresh instead of being given the names.
    if (list_) {
        list_->refresh();
    }
    Q_EMIT configuredMachinesChanged();
}

// An unchanged value stops here, so a layout that reports the same measure again does not set off
// another round of updates. The three setters after this one work the same way.
void ExpandedListBridge::setCeiling(double value) {
    if (ceiling_ != value) {
        ceiling_ = value;
        if (list_) {
            list_->setCeiling(value);
        }
        Q_EMIT measuresChanged();
    }
}

void ExpandedListBridge::setContentHeight(double value) {
    if (contentHeight_ != value) {
        contentHeight_ = value;
        if (list_) {
            list_->setContentHeight(value);
        }
        Q_EMIT measuresChanged();
    }
}

void ExpandedListBridge::setFooterHeight(double value) {
    if (footerHeight_ != value) {
        footerHeight_ = value;
        if (list_) {
            list_->setFooterHeight(value);
        }
        Q_EMIT measuresChanged();
    }
}

void ExpandedListBridge::setScrollOffset(double value) {
    if (scrollOffset_ != value) {
        scrollOffset_ = value;
        if (list_) {
            list_->setScrollOffset(value);
        }
        Q_EMIT measuresChanged();
    }
}

void ExpandedListBridge::rebuild() {
    // The old list and its connections go first, so that nothing from the previous store feeds
    // read() or pending_ while the new list is set up.
    listChanged_ = {};
    storeChanged_ = {};
    list_.reset();
    auto* store = this->store();
    if (store) {
        // Before the list's own watch: the change is noted before the list
        // tells of it.
        storeChanged_ = store->sessionsChanged().connect([this](const SessionsChange& change) {
            // Changes add up until the next read(): one naming a and then one naming b leave both
            // ids, and once all is set it stays set.
            pending_.all = pending_.all || change.all;
            pending_.ids.insert(change.ids.begin(), change.ids.end());
        });
        feedback_ = source_->feedback();
        // A source without feedback gets an empty one, so read() can dereference feedback_
        // whenever there is a list.
        if (!feedback_) {
            feedback_ = std::make_shared<AnswerFeedback>();
        }
        list_ = std::make_unique<ExpandedListModel>(*store, UserDefaults::standard(), *feedback_,
                                                    presence_.data());
        // The names are converted on each call, so the list gets the machines as they are at that
        // moment and not as they were when it was built.
        list_->configuredMachines = [this] {
            std::vector<std::string> names;
            for (const auto& name : machines_) {
                names.push_back(name.toStdString());
            }
            return names;
        };
        list_->setContent(content());
        list_->setExpanded(expanded_);
        list_->setCeiling(ceiling_);
        list_->setContentHeight(contentHeight_);
        list_->setFooterHeight(footerHeight_);
        list_->setScrollOffset(scrollOffset_);
        // Connected only after the kept values were replayed, so that read() does not run for each
        // of them.
        listChanged_ = list_->changed.connect([this] { read(); });
        // Each opening of the list rechecks the bridge's plug-in and settings.
        list_->listOpened = [] {
            // The service is looked up at each opening, so one that is set after the list was
            // built is still called.
            if (const auto& note = ListServices::noteBridgeChanges()) {
                note();
            }
        };
        // Every card is read anew from the new store.
        pending_ = {{}, true};
        // Comes last, when the callbacks and the full change are in place for whatever the list
        // does on being shown.
        list_->setVisible(onScreen_);
        list_->appear();
    } else {
        // Without a store there is no list to announce a change, so read() is called directly to
        // clear what the view shows.
        pending_ = {{}, true};
        read();
    }
}

bool ExpandedListBridge::spotlit() const {
    return list_ && list_->spotlight().has_value();
}

void ExpandedListBridge::read() {
    auto* store = this->store();
    // The gathered changes are taken and cleared in one step, so each is handed to the decks once
    // and later ones start a fresh set.
    const SessionsChange change = std::exchange(pending_, {});
    // With nothing to read from, the four decks are emptied and the layout falls back to
    // NoSessions; the code below can then rely on both store and list.
    if (!store || !list_) {
        live_->update({});
        earlier_->update({});
        hiddenLive_->update({});
        hiddenEarlier_->update({});
        layout_ = NoSessions;
        rowIDs_.clear();
        changes_->tell(*this);
        return;
    }
    const auto& feedback = *feedback_;
    const auto& display = store->displaySessions();
    const auto& hidden = store->hiddenSessions();
    const auto rows = list_->rows();
    const bool spotlit = list_->spotlight().has_value();
    const auto holding = [this]() -> std::optional<std::set<std::string>> {
        // No presence and no held tiles both come out as nullopt, for which DeckRows keeps no tile
        // in place.
        if (!presence_ || !presence_->heldTiles()) {
            return std::nullopt;
        }
        std::set<std::string> held;
        for (const auto& id : *presence_->heldTiles()) {
            held.insert(id.toStdString());
        }
        return held;
    }();
    const auto& ambiguous = store->ambiguousProjectNames();
    // Tiles move, enter and leave only where someone can see them.
    const bool moving = expanded_ && onScreen_;
    const auto showDeck = [&](const std::vector<Session>& sessions, DeckTilesModel& liveModel,
                              DeckTilesModel& earlierModel) {
        const DeckRows deck(sessions, holding, feedback);
        // Folding is worked out from the live tiles alone; the earlier deck passes false below and
        // so has no folded tiles.
        const auto folded = list_->foldedAsks(deck.live);
        const auto tilesOf = [&](const std::vector<Session>& section, bool folds) {
            std::vector<DeckTilesModel::Tile> tiles;
            for (const auto& session : section) {
                // The kind is asked for with the same holding and feedback that split the deck, so
                // a tile's content agrees with its section. The tiles follow the order of the
                // section, as show() needs.
                tiles.push_back({static_cast<int>(DeckRows::kind(session, holding, feedback)),
                                 folds && folded.contains(session.id),
                                 ambiguous.contains(session.projectName())});
            }
            return tiles;
        };
        liveModel.show(deck.live, tilesOf(deck.live, true), *store, &change, moving);
        earlierModel.show(deck.earlier, tilesOf(deck.earlier, false), *store, &change, moving);
    };
    showDeck(rows, *live_, *earlier_);
    // A spotlight keeps the hidden deck closed even when revealing is on. The closed deck is still
    // shown an empty list, so that with motion on its tiles are marked as leaving instead of
    // vanishing.
    const bool reveals = !spotlit && store->silence().revealsHidden();
    showDeck(reveals ? hidden : std::vector<Session>{}, *hiddenLive_, *hiddenEarlier_);

    rowIDs_.clear();
    for (const auto& session : rows) {
        rowIDs_.append(text(session.id));
    }
    // NoSessions needs both lists empty: with three hidden sessions and none displayed, the layout
    // is one of the other two and the view can still speak of the hidden ones.
    if (display.empty() && hidden.empty()) {
        layout_ = NoSessions;
    } else if (list_->showsNothingUnread()) {
        layout_ = NothingUnread;
    } else {
        layout_ = List;
    }
    // True only when hiding is the sole reason for an empty list: there are hidden sessions, none
    // displayed, no spotlight, and the hidden ones are not revealed.
    allHidden_ = rows.empty() && !spotlit && !store->silence().revealsHidden() && display.empty() &&
                 !hidden.empty();
    allHiddenTitle_ = text(ListWords::allHiddenTitle(static_cast<int>(hidden.size())));
    // The words are made only for the layout that shows them; in the other layouts the map is
    // empty.
    if (layout_ == NothingUnread) {
        const auto quiet = NothingUnread::make(display, list_->machine());
        nothingUnread_ = {{"title", text(quiet.title)},
                          {"detail", text(quiet.detailText())},
                          {"icon", text(quiet.icon)},
                          {"linkTitle", text(quiet.linkTitle)},
                          {"linkShowsAllSessions", quiet.linkShowsAllSessions}};
    } else {
        nothingUnread_ = {};
    }
    ruleLines_.clear();
    // The rule lines go with the hidden deck: they are filled under the same condition. Each
    // carries its rule's id as text, which unhide() matches against.
    if (reveals) {
        for (const auto& rule : HiddenRules::hiding(hidden, store->silence())) {
            ruleLines_.append(QVariantMap{{"id", text(rule.rule.id.uuidString())},
                                          {"title", text(HiddenRules::title(rule.rule))},
                                          {"count", rule.count},
                                          {"button", text(HiddenRules::buttonTitle(rule.rule))}});
        }
    }
    const auto [above, below] = list_->outOfSight();
    above_ = pill(OutOfSight::make(above, false));
    below_ = pill(OutOfSight::make(below, true));
    // Only what reads differently is told: the view's measurements come
    // back here, and an unchanged answer must not wake them again.
    changes_->tell(*this);
}

// Reads the flag from the store on each call and is false without a store, so nothing here has to
// be kept in step with it.
bool ExpandedListBridge::revealsHidden() const {
    return store() && store()->silence().revealsHidden();
}

int ExpandedListBridge::hiddenCount() const {
    return store() ? static_cast<int>(store()->hiddenSessions().size()) : 0;
}

QVariantList ExpandedListBridge::hiddenFragments() const {
    QVariantList fragments;
    if (store()) {
        for (const auto& fragment : HiddenSessionsLine::fragments(store()->hiddenAsking())) {
            fragments.append(
                QVariantMap{{"text", text(fragment.text())}, {"colour", fragment.color}});
        }
    }
    return fragments;
}

QString ExpandedListBridge::hiddenAccessibility() const {
    if (!store()) {
        return {};
    }
    return text(HiddenSessionsLine::accessibilityText(hiddenCount(), store()->hiddenAsking(),
                                                      revealsHidden()));
}

QString ExpandedListBridge::undoText() const {
    // Text and id of the last hide are both empty when there is nothing to undo; hasFooterNotes()
    // goes by the empty text.
    if (!store() || !store()->silence().lastHide()) {
        return {};
    }
    return text(undoHideText(*store()->silence().lastHide()));
}

QString ExpandedListBridge::undoID() const {
    if (!store() || !store()->silence().lastHide()) {
        return {};
    }
    return text(store()->silence().lastHide()->id.uuidString());
}

bool ExpandedListBridge::hasFooterNotes() const {
    // The namespace is spelled out because the plain name would find this member and not the free
    // function. The column and reserve methods at the end do so for the same reason.
    return brimlatch::hasFooterNotes(codexNotice(), brokenMachines(), !undoText().isEmpty(),
                                     hiddenCount() > 0);
}

bool ExpandedListBridge::codexNotice() const {
    const auto health = ListServices::integrationHealth();
    return health && health->showsCodexNotice();
}

QString ExpandedListBridge::codexNoticeText() const {
    return QString::fromUtf8(ListWords::codexNotice);
}

std::vector<BrokenMachine> ExpandedListBridge::brokenMachines() const {
    const auto& broken = ListServices::brokenMachines();
    // The service is a function that may be unset, which counts as no broken machines. It is asked
    // anew on each call, and nothing is cached here.
    return broken ? broken() : std::vector<BrokenMachine>{};
}

QString ExpandedListBridge::remoteNotice() const {
    // An empty string stands for no notice.
    return text(remoteMachineNotice(brokenMachines()).value_or(""));
}

void ExpandedListBridge::dismissCodexNotice() {
    if (const auto health = ListServices::integrationHealth()) {
        health->dismissCodexNotice();
    }
}

void ExpandedListBridge::openSettingsPage(const QString& page) {
    const auto& open = ListServices::openSettings();
    if (!open) {
        return;
    }
    // Only these two page names open something; another name is ignored.
    if (page == QLatin1String("integrations")) {
        open(ListServices::SettingsPage::integrations);
    } else if (page == QLatin1String("machines")) {
        open(ListServices::SettingsPage::machines);
    }
}

bool ExpandedListBridge::showRunning() const {
    const auto& running = ListServices::show().isRunning;
    // An unset function counts as a show that is not running.
    return running && running();
}

QStringList ExpandedListBridge::hiddenShowParts() const {
    QStringList hidden;
    const auto& hides = ListServices::show().hides;
    // Nothing is hidden unless a show is running and can say what it hides, so the list appears
    // whole otherwise.
    if (!showRunning() || !hides) {
        return hidden;
    }
    for (const auto& [part, name] : showParts) {
        // Rows are left to the loop below, because they are asked about one by one with their id.
        if (part != ListServices::ShowPart::row && hides(part, {})) {
            hidden.append(QString::fromLatin1(name));
        }
    }
    for (const auto& id : rowIDs_) {
        // Only ids with this prefix are put to the show, so other sessions' rows are not hidden by
        // it. A hidden row intro-1 is listed as "row:intro-1".
        if (id.startsWith(QLatin1String("intro-")) &&
            hides(ListServices::ShowPart::row, id.toStdString())) {
            hidden.append(QStringLiteral("row:") + id);
        }
    }
    return hidden;
}

void ExpandedListBridge::reportShowPart(const QString& part, const QString& id,
                                        const QRectF& frame) {
    const auto& report = ListServices::show().report;
    if (!showRunning() || !report) {
        return;
    }
    // The QML name is matched back to its part; a name that is not in the table reports nothing.
    for (const auto& [known, name] : showParts) {
        if (part == QLatin1String(name)) {
            report(known, id.toStdString(), frame);
        }
    }
}

void ExpandedListBridge::servicesChanged() {
    // The health service may be a different one by now, so the old connection is dropped and a new
    // one made. The properties are told in either case, since several of them read the services
    // directly.
    healthChanged_ = {};
    if (const auto health = ListServices::integrationHealth()) {
        healthChanged_ = health->codexTrustChanged().connect([this] { changes_->tell(*this); });
    }
    changes_->tell(*this);
}

double ExpandedListBridge::viewportHeight() const {
    return list_ ? list_->viewportHeight() : 0;
}

bool ExpandedListBridge::laneShows() const {
    return list_ && list_->room().laneShows();
}

void ExpandedListBridge::reportRowFrame(const QString& id, const QRectF& frame) {
    if (list_) {
        list_->reportRowFrame(id.toStdString(), frame);
    }
}

QRectF ExpandedListBridge::rowFrame(const QString& id) const {
    if (list_) {
        // Searches the frames the list currently shows; an id that is not among them gives an
        // empty rectangle.
        for (const auto& [shown, frame] : list_->shownFrames()) {
            if (shown == id.toStdString()) {
                return frame;
            }
        }
    }
    return {};
}

void ExpandedListBridge::expandAsk(const QString& id) {
    if (list_) {
        // The id is set before the refresh, so that the refresh already works with it.
        list_->setOpenAskID(id.toStdString());
        list_->refresh();
    }
}

void ExpandedListBridge::toggleHidden() {
    if (auto* store = this->store()) {
        // The flag belongs to the store's silence rules and not to the bridge; read() and
        // revealsHidden() look it up there.
        store->silence().setRevealsHidden(!store->silence().revealsHidden());
    }
}

void ExpandedListBridge::unhide(const QString& ruleID) {
    auto* store = this->store();
    if (!store) {
        return;
    }
    const auto& rules = store->silence().rules();
    // The view knows a rule only by the text of its id, so the ids are compared as text. An id
    // with no matching rule does nothing.
    const auto found = std::find_if(rules.begin(), rules.end(), [&](const SilenceRule& rule) {
        return text(rule.id.uuidString()) == ruleID;
    });
    if (found != rules.end()) {
        // Handed over as a copy, so that the call does not depend on an element of the very rules
        // it works on.
        HiddenRules::unhide(store->silence(), SilenceRule(*found));
    }
}

void ExpandedListBridge::undoHide() {
    if (auto* store = this->store()) {
        store->silence().undoLastHide();
    }
}

int ExpandedListBridge::deckColumns(bool regularWidth, double textScale) const {
    return brimlatch::deckColumns(regularWidth, textScale);
}

int ExpandedListBridge::gridColumns(double contentWidth) const {
    return brimlatch::gridColumns(contentWidth);
}

double ExpandedListBridge::companionReserve(int choices, double contentWidth) const {
    // Uses the column count of gridColumns() for the same width, so the reserve agrees with the
    // grid the view lays out.
    return brimlatch::companionReserve(choices, gridColumns(contentWidth));
}

}  // namespace brimlatch
