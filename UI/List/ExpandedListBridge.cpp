#include "UI/List/ExpandedListBridge.hpp"

#include <algorithm>

#include "Actions/Answers/AnswerFeedback.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Core/Visibility/SilenceRuleStore.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "UI/List/DeckRows.hpp"
#include "UI/List/ExpandedListModel.hpp"
#include "UI/List/HiddenLines.hpp"
#include "UI/List/ListFooter.hpp"
#include "UI/Models/PropertyChanges.hpp"

namespace brimlatch {

namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

const QList<QByteArray> tileRoles{"sessionID",  "title",    "brand",  "rowState", "stateLabel",
                                  "stateWords", "tileKind", "folded", "ambiguous"};

QVariantMap pill(const std::optional<OutOfSight>& made) {
    if (!made) {
        return {};
    }
    return {{"count", made->count},
            {"text", text(made->text())},
            {"accessibility", text(made->accessibilityLabel())},
            {"lit", made->lit ? QVariant(*made->lit) : QVariant()},
            {"target", text(made->target)},
            {"below", made->below}};
}

}  // namespace

DeckTilesModel::DeckTilesModel(QObject* parent) : KeyedListModel(tileRoles, parent) {}

void DeckTilesModel::show(const std::vector<Session>& sessions, const std::vector<Tile>& tiles,
                          const SessionStore& store, const SessionsChange* change) {
    cards_.show(sessions, store, change);
    std::vector<Row> rows;
    rows.reserve(sessions.size());
    for (std::size_t index = 0; index < sessions.size(); ++index) {
        auto row = cards_.rows()[index];
        row.values << tiles[index].deckKind << tiles[index].folded << tiles[index].ambiguous;
        rows.push_back(std::move(row));
    }
    update(std::move(rows));
}

ExpandedListBridge::ExpandedListBridge(QObject* parent)
    : QObject(parent),
      live_(std::make_unique<DeckTilesModel>()),
      earlier_(std::make_unique<DeckTilesModel>()),
      hiddenLive_(std::make_unique<DeckTilesModel>()),
      hiddenEarlier_(std::make_unique<DeckTilesModel>()),
      changes_(std::make_unique<PropertyChanges>(*this)) {}

ExpandedListBridge::~ExpandedListBridge() {
    QObject::disconnect(sourceReplaced_);
}

SessionStore* ExpandedListBridge::store() const {
    return source_ ? source_->store() : nullptr;
}

void ExpandedListBridge::setSource(card::SessionCardSource* source) {
    if (source_ == source) {
        return;
    }
    QObject::disconnect(sourceReplaced_);
    source_ = source;
    if (source_) {
        sourceReplaced_ =
            connect(source_, &card::SessionCardSource::replaced, this, [this] { rebuild(); });
    }
    rebuild();
    Q_EMIT sourceChanged();
}

void ExpandedListBridge::setPresence(latch::PanelPresence* presence) {
    if (presence_ == presence) {
        return;
    }
    presence_ = presence;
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
    return spotlight_.isEmpty() ? ListContent::list(listed(pinned_))
                                : ListContent::spotlightOf(listed(spotlight_));
}

void ExpandedListBridge::setConfiguredMachines(const QStringList& machines) {
    if (machines_ == machines) {
        return;
    }
    machines_ = machines;
    if (list_) {
        list_->refresh();
    }
    Q_EMIT configuredMachinesChanged();
}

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
    listChanged_ = {};
    storeChanged_ = {};
    list_.reset();
    auto* store = this->store();
    if (store) {
        // Before the list's own watch: the change is noted before the list
        // tells of it.
        storeChanged_ = store->sessionsChanged().connect([this](const SessionsChange& change) {
            pending_.all = pending_.all || change.all;
            pending_.ids.insert(change.ids.begin(), change.ids.end());
        });
        feedback_ = source_->feedback();
        if (!feedback_) {
            feedback_ = std::make_shared<AnswerFeedback>();
        }
        list_ = std::make_unique<ExpandedListModel>(*store, UserDefaults::standard(), *feedback_,
                                                    presence_.data());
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
        listChanged_ = list_->changed.connect([this] { read(); });
        // Every card is read anew from the new store.
        pending_ = {{}, true};
        list_->setVisible(onScreen_);
        list_->appear();
    } else {
        pending_ = {{}, true};
        read();
    }
}

bool ExpandedListBridge::spotlit() const {
    return list_ && list_->spotlight().has_value();
}

void ExpandedListBridge::read() {
    auto* store = this->store();
    const SessionsChange change = std::exchange(pending_, {});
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
    const auto showDeck = [&](const std::vector<Session>& sessions, DeckTilesModel& liveModel,
                              DeckTilesModel& earlierModel) {
        const DeckRows deck(sessions, holding, feedback);
        const auto folded = list_->foldedAsks(deck.live);
        const auto tilesOf = [&](const std::vector<Session>& section, bool folds) {
            std::vector<DeckTilesModel::Tile> tiles;
            for (const auto& session : section) {
                tiles.push_back({static_cast<int>(DeckRows::kind(session, holding, feedback)),
                                 folds && folded.contains(session.id),
                                 ambiguous.contains(session.projectName())});
            }
            return tiles;
        };
        liveModel.show(deck.live, tilesOf(deck.live, true), *store, &change);
        earlierModel.show(deck.earlier, tilesOf(deck.earlier, false), *store, &change);
    };
    showDeck(rows, *live_, *earlier_);
    const bool reveals = !spotlit && store->silence().revealsHidden();
    showDeck(reveals ? hidden : std::vector<Session>{}, *hiddenLive_, *hiddenEarlier_);

    rowIDs_.clear();
    for (const auto& session : rows) {
        rowIDs_.append(text(session.id));
    }
    if (display.empty() && hidden.empty()) {
        layout_ = NoSessions;
    } else if (list_->showsNothingUnread()) {
        layout_ = NothingUnread;
    } else {
        layout_ = List;
    }
    allHidden_ = rows.empty() && !spotlit && !store->silence().revealsHidden() && display.empty() &&
                 !hidden.empty();
    allHiddenTitle_ = text(ListWords::allHiddenTitle(static_cast<int>(hidden.size())));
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
    // The integration and remote notices have no service here yet.
    return brimlatch::hasFooterNotes(false, {}, !undoText().isEmpty(), hiddenCount() > 0);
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
        list_->setOpenAskID(id.toStdString());
        list_->refresh();
    }
}

void ExpandedListBridge::toggleHidden() {
    if (auto* store = this->store()) {
        store->silence().setRevealsHidden(!store->silence().revealsHidden());
    }
}

void ExpandedListBridge::unhide(const QString& ruleID) {
    auto* store = this->store();
    if (!store) {
        return;
    }
    const auto& rules = store->silence().rules();
    const auto found = std::find_if(rules.begin(), rules.end(), [&](const SilenceRule& rule) {
        return text(rule.id.uuidString()) == ruleID;
    });
    if (found != rules.end()) {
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
    return brimlatch::companionReserve(choices, gridColumns(contentWidth));
}

}  // namespace brimlatch
