/*
 * Gathers what the notch column shows into one State value and a few list models, and forwards the
 * user's actions to the view model, the store and shared services. Signals from those sources lead
 * to refresh, which reads the whole state again, updates the lists and then tells QML what
 * differs. The getters answer from that last state, while the ask, the geometry and the menu are
 * read from their sources when asked for. Actions mostly write to a source and leave state_ alone,
 * so the view follows at the next refresh. Without a view model, the state falls back to its
 * defaults and the lists are empty.
 */
#include "UI/Notch/NotchContainerModel.hpp"

#include <QColor>

#include <algorithm>
#include <tuple>

#include "Actions/Jump/JumpFeedback.hpp"
#include "Actions/Landing/AccessibilityAsk.hpp"
#include "Actions/Landing/JumpController.hpp"
#include "Core/Runtime/CurrentDate.hpp"
#include "Core/Store/AgentGrouping.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "UI/Card/PeekContent.hpp"
#include "UI/Card/SessionSignal.hpp"
#include "UI/Latch/MotionSpeed.hpp"
#include "UI/Latch/NotchMotion.hpp"
#include "UI/Latch/Palette.hpp"
#include "UI/Latch/PanelPresence.hpp"
#include "UI/List/FilterBar.hpp"
#include "UI/Models/PropertyChanges.hpp"
#include "UI/Notch/BarMenuSources.hpp"
#include "UI/Notch/BarSwell.hpp"
#include "UI/Notch/CollapsedBarMetrics.hpp"
#include "UI/Notch/PanelLifecycle.hpp"
#include "UI/Notch/PanelSheetChoice.hpp"
#include "UI/Notch/SpotlightContent.hpp"
#include "UI/Pickers/NotchPickerState.hpp"
#include "Windows/ViewModel/NotchViewModelBridge.hpp"

namespace brimlatch {

namespace {

constexpr const char* selectedCharacterKey = "selectedCharacterId";

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

std::optional<std::string> selectedCharacter() {
    return UserDefaults::standard().optionalString(selectedCharacterKey);
}

}  // namespace

// The role names given here fix the order of the values in each row: refreshMarks, refreshSheet
// and takeMenuItems push theirs by position, so a role added or moved here must be moved there
// too.
NotchContainerModel::NotchContainerModel(QObject* parent)
    : QObject(parent),
      marks_(std::make_unique<KeyedListModel>(
          QList<QByteArray>{"brand", "waitingCount", "waitingKind", "badgeWidth", "size"})),
      spotlightCards_(std::make_unique<SessionListModel>()),
      tally_(std::make_unique<KeyedListModel>(QList<QByteArray>{"count", "word", "colour"})),
      menuRows_(std::make_unique<KeyedListModel>(
          QList<QByteArray>{"name", "text", "enabled", "checked", "divider"})),
      rows_(std::make_unique<SessionListModel>()),
      changes_(std::make_unique<PropertyChanges>(*this)),
      cardSource_(std::make_unique<card::SessionCardSource>()) {
    peekClock_.setInterval(std::chrono::minutes(1));
    // The clock runs for the object's whole life, and this test keeps a tick from reading
    // everything again while another sheet is up.
    connect(&peekClock_, &QTimer::timeout, this, [this] {
        if (state_.sheetContent == AttentionPeek)
            refresh();
    });
    peekClock_.start();
}

// Defined here, where the types the header only declares, such as PanelLifecycle and
// PropertyChanges, are complete, as unique_ptr needs in order to delete them.
NotchContainerModel::~NotchContainerModel() = default;

// Null before a bridge is set and again once the bridge is destroyed, since viewModel_ is a
// QPointer. Callers therefore have to test the result each time.
NotchViewModel* NotchContainerModel::model() const {
    return viewModel_ ? &viewModel_->model() : nullptr;
}

// Swaps the source of everything shown here. Setting the same bridge again does nothing, so the
// lifecycle and the connections are not rebuilt.
void NotchContainerModel::setViewModel(NotchViewModelBridge* viewModel) {
    if (viewModel_ == viewModel) {
        return;
    }
    // The old connections and the old lifecycle go before viewModel_ changes, because model()
    // answers for the new bridge from then on.
    connections_.clear();
    lifecycle_.reset();
    viewModel_ = viewModel;
    cardSource_->setStore(model() ? &model()->store() : nullptr);
    if (auto* model = this->model()) {
        lifecycle_ = std::make_unique<PanelLifecycle>(*model, NotchPickerState::shared());
        // Takes its argument as auto so that one lambda fits signals that carry different types;
        // the value itself is not needed, since refresh reads everything.
        const auto tell = [this](auto) { refresh(); };
        // Heights and widths the views report themselves change nothing read here.
        connections_.push_back(model->changed().connect([this](NotchViewModel::Property property) {
            using P = NotchViewModel::Property;
            switch (property) {
                case P::presentation:
                case P::sheetContent:
                case P::hidesBarMarks:
                case P::isPointerOnBar:
                case P::isHovering:  // an idle bar shows again under the pointer
                case P::showsAnnouncement:
                case P::markedRead:
                    refresh();
                    break;
                default:
                    break;
            }
        }));
        // The sessions are read again on `sessionsChanged`, which names them.
        connections_.push_back(model->store().changed().connect([this](SessionStore::Property p) {
            // Skipping this property keeps a change of the sessions from causing a second, full
            // refresh that could not say which sessions were touched.
            if (p != SessionStore::Property::sessions) {
                refresh();
            }
        }));
        // The change is passed on by address and used only during the call; nothing here keeps the
        // pointer.
        connections_.push_back(model->store().sessionsChanged().connect(
            [this](const SessionsChange& change) { refresh(&change); }));
        connections_.push_back(model->coordinator().changed().connect(tell));
        connections_.push_back(
            NotchPickerState::shared().openIDChanged.connect([this] { refresh(); }));
        connections_.push_back(UserDefaults::standard().changed().connect(tell));
        // The ask is not part of state_: its getters read the shared object directly, so telling
        // QML is enough and no refresh is needed.
        connections_.push_back(
            AccessibilityAsk::shared().changed().connect([this] { Q_EMIT askChanged(); }));
        // The feedback is looked up once, at this moment. Failures are followed only if a jump
        // environment with feedback is installed before the view model is set.
        if (auto environment = JumpController::installed(); environment && environment->feedback) {
            connections_.push_back(
                environment->feedback->changed.connect([this] { refreshJumpFailures(); }));
        }
    }
    // Both run without a model too, which is what empties the lists, the state and the failures
    // when the view model is taken away.
    refresh();
    refreshJumpFailures();
}

// Builds the whole map from the feedback and compares it with the last one, so QML hears only of a
// real difference. With no model or no feedback the map is empty, which clears the failures shown
// before.
void NotchContainerModel::refreshJumpFailures() {
    QVariantMap failures;
    auto environment = JumpController::installed();
    if (model() && environment && environment->feedback) {
        for (const auto& [id, failure] : environment->feedback->failures())
            failures.insert(QString::fromStdString(id), QString::fromStdString(failure.message()));
    }
    if (failures != jumpFailures_) {
        jumpFailures_ = std::move(failures);
        Q_EMIT jumpFailuresChanged();
    }
}

QString NotchContainerModel::askSessionID() const {
    return QString::fromStdString(AccessibilityAsk::shared().sessionID().value_or(""));
}

// Maps the service's stage to the enum QML knows. No stage gives AskNone, as does a value outside
// the enumerators after the switch.
int NotchContainerModel::askStage() const {
    auto stage = AccessibilityAsk::shared().stage();
    if (!stage) {
        return AskNone;
    }
    switch (*stage) {
        case AccessibilityAsk::Stage::offered:
            return AskOffered;
        case AccessibilityAsk::Stage::waiting:
            return AskWaiting;
        case AccessibilityAsk::Stage::granted:
            return AskGranted;
    }
    return AskNone;
}

QStringList NotchContainerModel::askLines() const {
    QStringList lines;
    for (const auto& line : accessibilityAskLines(AccessibilityAsk::shared().stage())) {
        lines.append(QString::fromStdString(line));
    }
    return lines;
}

void NotchContainerModel::acceptAsk() {
    AccessibilityAsk::shared().accept();
}

void NotchContainerModel::dismissAsk() {
    AccessibilityAsk::shared().dismiss();
}

// The session is looked up in the store again, because the card that was clicked may name one that
// has gone since; such an id is ignored.
void NotchContainerModel::jump(const QString& id) {
    if (!model()) {
        return;
    }
    const auto& sessions = model()->store().sessions();
    if (auto found = sessions.find(id.toStdString()); found != sessions.end()) {
        JumpController::jump(found->second);
    }
}

// The order matters: refreshSheet picks its lists by the sheetContent that read has just stored,
// and QML is told last, so that a handler finds the state and the lists already in step.
void NotchContainerModel::refresh(const SessionsChange* change) {
    state_ = read();
    refreshMarks();
    refreshSheet(change);
    changes_->tell(*this);
}

// Makes one row per agent group, keyed by its brand. A group without a brand gets an empty key,
// and its waiting kind is -1 when nothing waits. The mark size is part of the row, so a new bar
// height reaches the marks with the next refresh.
void NotchContainerModel::refreshMarks() {
    std::vector<KeyedListModel::Row> rows;
    if (const auto* model = this->model()) {
        for (const auto& group : AgentGrouping::groups(model->store().displaySessions())) {
            const QString brand =
                group.brand ? text(std::string(rawValue(*group.brand))) : QString();
            rows.push_back({brand,
                            {brand, group.waitingCount,
                             group.waitingKind ? static_cast<int>(*group.waitingKind) : -1,
                             CollapsedBarMetrics::badgeWidth(group.waitingCount), markSize()}});
        }
    }
    marks_->update(std::move(rows));
}

// Fills the cards and the rows so that at most one of them has content. On the main sheet a
// spotlight fills the cards and leaves the rows empty; without one, the rows take all display
// sessions. On other sheets both are empty, and so is the tally.
void NotchContainerModel::refreshSheet(const SessionsChange* change) {
    const auto* model = this->model();
    const bool main = model && state_.sheetContent == Main;
    const auto content = main ? spotlight() : nullptr;
    // Static so that the empty choice can be bound by reference, like the lists it stands beside,
    // without making a vector on each call.
    static const std::vector<Session> none;
    const SessionStore* store = model ? &model->store() : nullptr;
    // The show calls need a store to refer to, so without one the lists are emptied through update
    // instead.
    if (!store) {
        rows_->update({});
        spotlightCards_->update({});
        tally_->update({});
        return;
    }
    spotlightCards_->show(content ? content->cards : none, *store, change);
    rows_->show(main && !content ? store->displaySessions() : none, *store, change);
    std::vector<KeyedListModel::Row> counters;
    if (content) {
        const auto& others = content->others;
        // The order here is the order on screen, and counters at 0 are left out: 2 waiting, 0
        // failed, 1 finished and 0 working give the rows "waiting" and "finished". The word is
        // also the row's key.
        const std::vector<std::tuple<int, const char*, QColor>> tallies{
            {others.waiting, "waiting", latch::Palette::amber()},
            {others.failed, "failed", latch::Palette::red()},
            {others.finished, "finished", latch::Palette::green()},
            {others.working, "working", latch::Palette::azure()},
        };
        for (const auto& [count, word, colour] : tallies) {
            if (count >= 1) {
                const QString name = QString::fromLatin1(word);
                counters.push_back({name, {count, name, colour}});
            }
        }
    }
    tally_->update(std::move(counters));
}

// Builds a fresh State each time and changes nothing, so a value that no longer applies falls back
// to its default instead of lingering from the last read.
NotchContainerModel::State NotchContainerModel::read() const {
    State state;
    const auto* model = this->model();
    if (!model) {
        return state;
    }
    const auto& store = model->store();
    const auto& sessions = store.displaySessions();
    const bool anyWorking = std::any_of(sessions.begin(), sessions.end(), [](const Session& s) {
        return s.status.is(SessionStatus::Case::working);
    });
    const auto character = selectedCharacter().value_or("");
    state.showsWorkingRing = CollapsedBarMetrics::showsWorkingRing(character, anyWorking);
    state.showsCompanion = character != "usage" && !sessions.empty();
    state.introIsRunning = store.introIsRunning();
    state.isConcealed = model->isBarConcealed(UserDefaults::standard().boolean("hidesWhenIdle"));
    // The view model's wish to hide the marks counts only while the panel is collapsed; an open
    // panel keeps them.
    state.hidesMarks =
        model->hidesBarMarks() && model->presentation() == PanelPresentation::collapsed;
    state.isSnoozed = snoozedNow();
    state.displayCount = static_cast<int>(sessions.size());
    state.showsConversation = PanelChrome::showsConversation(*model, false);
    state.showsSessionFilter = PanelChrome::showsSessionFilter(*model, false);
    {
        auto& defaults = UserDefaults::standard();
        // configuredMachines is a function that may be unset, hence the test before the call. The
        // same guard stands wherever it is used here.
        const FilterBarContent bar(
            model->configuredMachines ? model->configuredMachines() : std::vector<std::string>{},
            sessions, defaults.optionalString(sessionMachineFilterKey));
        state.filterAllCount = static_cast<int>(bar.scoped.size());
        state.filterUnreadCount = static_cast<int>(bar.unread.size());
        // The colour comes from the first unread session. With none, front() must not be called,
        // and the value stays an invalid QVariant.
        if (!bar.unread.empty()) {
            state.filterUnreadLit = signalColor(*bar.unread.front());
        }
        state.filterShowsUnread = defaults.optionalString("sessionFilter") == "unread";
        state.filterHasMenu = bar.hasMenu();
        state.machineSelection = text(bar.selection.storedForm());
        // The picker's id "machine" has to match the one toggleMachineMenu opens and click closes.
        state.machineOpen = NotchPickerState::shared().openID() == "machine";
        state.canMarkAllRead = bar.canMarkRead();
        state.markedCount =
            model->markedRead() ? static_cast<int>(model->markedRead()->ids.size()) : 0;
    }
    // Both the dereference and at() depend on showsConversation being true only while a
    // conversation is open and the store holds its session; at() throws for an unknown id.
    if (state.showsConversation) {
        state.conversationTitle =
            text(store.sessions().at(*store.openConversationID()).displayTitle());
    }
    state.openConversationID = text(store.openConversationID().value_or(""));
    for (const auto& [id, session] : store.sessions()) {
        state.sessionIDs.append(text(id));
    }
    PanelSheetChoice::Inputs inputs;
    inputs.presentation = model->presentation();
    inputs.hasUsageNotice = model->coordinator().usageNotice().has_value();
    inputs.hasAttentionSession = store.attentionSession().has_value();
    // QML compares this number with the Sheet enum, and so do refreshSheet and the peek clock. The
    // two enums must keep the same order: 2 has to mean AttentionPeek and 5 has to mean Main.
    state.sheetContent = static_cast<int>(PanelSheetChoice::choose(inputs));
    const auto& attention = store.attentionSession();
    state.peekTitle = attention ? text(attention->displayTitle()) : QString();
    if (attention)
        state.peek = PeekContent::of(*attention, currentDate()).toMap();
    // This does not look at which sheet was chosen above, so showsSpotlight can be true while
    // another sheet is up. The cards themselves are filled only on the main sheet.
    if (const auto content = spotlight()) {
        state.showsSpotlight = true;
        state.showAllLabel = text(content->label());
    }
    // The content holds one alternative at a time, so at most one of the two id lists is filled.
    // For other content both stay empty.
    if (const auto* ids = std::get_if<SheetContent::spotlight>(&model->sheetContent().value)) {
        for (const auto& id : ids->ids) {
            state.spotlightIDs.append(text(id));
        }
    } else if (const auto* list = std::get_if<SheetContent::list>(&model->sheetContent().value)) {
        for (const auto& id : list->pinned) {
            state.pinnedIDs.append(text(id));
        }
    }
    if (model->configuredMachines) {
        for (const auto& name : model->configuredMachines()) {
            state.configuredMachines.append(text(name));
        }
    }
    return state;
}

// Compares the stored end with the clock on each call, so a snooze counts as over from the very
// moment it ends, even if the end is still stored.
bool NotchContainerModel::snoozedNow() const {
    if (!model()) {
        return false;
    }
    const auto until = model()->coordinator().snoozedUntil();
    return until && *until > currentDate();
}

// Without a model this answers 32, so the bar and the marks sized from it still have a usable
// height.
double NotchContainerModel::barHeight() const {
    return model() ? model()->geometry().barHeight : 32;
}

double NotchContainerModel::gapWidth() const {
    return model() ? model()->geometry().centerGapWidth : 0;
}

double NotchContainerModel::openWidth() const {
    const auto* model = this->model();
    // The fallback equals the least width the metrics header names, so the column does not start
    // narrower than it will be.
    return model ? CollapsedBarMetrics::openWidth(model->geometry().wingWidth,
                                                  model->geometry().centerGapWidth)
                 : 760;
}

double NotchContainerModel::listCeiling() const {
    // A height of 0 stands for an unknown screen, for which the metrics header gives 720.
    return CollapsedBarMetrics::listCeiling(model() ? model()->geometry().screenVisibleHeight : 0);
}

// By the rule in the metrics header, the fallback bar height of 32 gives 26, which is cut to the
// upper limit of 20.
double NotchContainerModel::markSize() const {
    return CollapsedBarMetrics::markSize(barHeight());
}

// Any word but "unread" chooses all sessions, so an unknown value widens the list instead of
// hiding rows.
void NotchContainerModel::chooseFilter(const QString& filter) {
    if (auto* model = this->model()) {
        model->chooseFilter(filter == QLatin1String("unread") ? SessionFilter::unread
                                                              : SessionFilter::all);
    }
}

// The marking comes first, because the model's record of what was marked is read afterwards to let
// those tiles go. If the model has no such record, the tiles are left alone. An object that is not
// a PanelPresence arrives as null.
void NotchContainerModel::markAllRead(QObject* presence) {
    auto* model = this->model();
    if (!model) {
        return;
    }
    model->markAllRead();
    if (model->markedRead()) {
        releaseMarkedTiles(qobject_cast<latch::PanelPresence*>(presence), *model->markedRead());
    }
}

void NotchContainerModel::undoMarkAllRead() {
    if (auto* model = this->model()) {
        model->undoMarkAllRead();
    }
}

void NotchContainerModel::chooseMachine(const QString& stored) {
    if (auto* model = this->model()) {
        // An empty string from QML is turned into no stored value, since QML hands over a plain
        // string and the filter expects an optional.
        model->chooseMachine(MachineFilter::fromStored(
            stored.isEmpty() ? std::nullopt : std::optional<std::string>(stored.toStdString())));
    }
}

// Makes the rows from the machines and sessions as they are now, each time it is called.
void NotchContainerModel::toggleMachineMenu() {
    auto* model = this->model();
    if (!model) {
        return;
    }
    const MachineFilterMenu menu(
        model->configuredMachines ? model->configuredMachines() : std::vector<std::string>{},
        model->store().displaySessions());
    // The callback captures the model pointer itself, so the rows must not be used after that
    // model is gone.
    auto rows = MachineFilterControl::rows(
        menu, model->machineFilter(),
        [model](const MachineFilter& machine) { model->chooseMachine(machine); });
    NotchPickerState::shared().toggle("machine", NotchPickerState::list{std::move(rows)});
}

// Gives the spotlight's content under the current filters, or null when there is no model, the
// sheet content is not a spotlight, or no card passes the filters. Null on the main sheet makes
// refreshSheet show the full list instead of an empty spotlight. The content is built anew on each
// call, so a refresh of the main sheet builds it twice: in read and in refreshSheet.
std::unique_ptr<SpotlightContent> NotchContainerModel::spotlight() const {
    if (!model()) {
        return nullptr;
    }
    const auto* ids = std::get_if<SheetContent::spotlight>(&model()->sheetContent().value);
    if (!ids) {
        return nullptr;
    }
    auto& defaults = UserDefaults::standard();
    // The session filter is read from the stored setting, where a missing value means "all", while
    // the machine filter comes from the model.
    const auto filter = defaults.optionalString("sessionFilter").value_or("all") == "unread"
                            ? SessionFilter::unread
                            : SessionFilter::all;
    auto content = std::make_unique<SpotlightContent>(ids->ids, model()->store().displaySessions(),
                                                      filter, model()->machineFilter());
    if (content->cards.empty()) {
        return nullptr;
    }
    return content;
}

QAbstractItemModel* NotchContainerModel::marks() const {
    return marks_.get();
}

QAbstractItemModel* NotchContainerModel::spotlightCards() const {
    return spotlightCards_.get();
}

QAbstractItemModel* NotchContainerModel::tally() const {
    return tally_.get();
}

QAbstractItemModel* NotchContainerModel::rows() const {
    return rows_.get();
}

namespace {

// An entry with no text is a divider, so a real entry must have a text. The keys are the names
// takeMenuItems reads back.
QVariantMap menuEntry(const QString& name, const QString& text, bool enabled,
                      bool checked = false) {
    return {{QStringLiteral("name"), name},
            {QStringLiteral("text"), text},
            {QStringLiteral("enabled"), enabled},
            {QStringLiteral("checked"), checked},
            {QStringLiteral("divider"), text.isEmpty()}};
}

/// The tray's choices while no tray shows them.
std::vector<MenuChoice> trayChoicesNow() {
    // The source may hold no function, which gives an empty list, just as a tray without choices
    // does.
    const auto& choices = BarMenuSources::trayChoices();
    return choices ? choices() : std::vector<MenuChoice>{};
}

/// Where the tray's choices start among the bar menu's entries.
constexpr int trayChoicesAt = 4;

}  // namespace

// The order of the entries is a contract with chooseMenuItem, which knows them only by their
// place.
QVariantList NotchContainerModel::menuItems() const {
    QVariantList entries{
        menuEntry(QStringLiteral("snoozeItem"),
                  snoozedNow() ? QStringLiteral("Stop Snoozing")
                               : QStringLiteral("Snooze for 15 Minutes"),
                  true),
        menuEntry(QString(), QString(), false),
        // Enabled once the settings window has registered its opener.
        menuEntry(QStringLiteral("settingsItem"), QStringLiteral("Settings…"),
                  static_cast<bool>(BarMenuSources::openSettings())),
    };
    const auto tray = trayChoicesNow();
    // The divider is added only together with choices, so the menu does not end in a bare line.
    if (!tray.empty()) {
        entries.append(menuEntry(QString(), QString(), false));
        for (const MenuChoice& choice : tray) {
            entries.append(menuEntry(QStringLiteral("trayItem"),
                                     QString::fromStdString(choice.title), choice.enabled,
                                     choice.checked));
        }
    }
    return entries;
}

// Copies the entries into the row model in the order of the roles given in the constructor. The
// rows stay as they are until the next call, even if the snooze or the tray changes meanwhile.
void NotchContainerModel::takeMenuItems() {
    std::vector<KeyedListModel::Row> rows;
    for (const QVariant& item : menuItems()) {
        const QVariantMap entry = item.toMap();
        // A row is known by its place, which is what a choice reports.
        rows.push_back(
            {QString::number(rows.size()),
             {entry.value(QStringLiteral("name")), entry.value(QStringLiteral("text")),
              entry.value(QStringLiteral("enabled")), entry.value(QStringLiteral("checked")),
              entry.value(QStringLiteral("divider"))}});
    }
    menuRows_->update(std::move(rows));
}

QAbstractItemModel* NotchContainerModel::menuRows() const {
    return menuRows_.get();
}

// Runs the entry at a place in the menu. Place 2 opens the settings, 4 and up go to the tray's
// choices, and 0 toggles the snooze; the dividers at 1 and 3, and a negative index, do nothing.
// Settings and tray choices work without a view model, but the snooze needs one.
void NotchContainerModel::chooseMenuItem(int index) {
    if (index == 2) {
        // The opener is tested again here, because the entry may be chosen while no settings
        // window has registered one.
        if (const auto& open = BarMenuSources::openSettings()) {
            open();
        }
        return;
    }
    if (index >= trayChoicesAt) {
        // The choices are read again rather than kept from when the menu was shown, so the place
        // may no longer exist or be disabled; hence the three tests. Index 4 is the first choice
        // and index 6 the third.
        const auto tray = trayChoicesNow();
        const auto at = static_cast<std::size_t>(index - trayChoicesAt);
        if (at < tray.size() && tray[at].enabled && tray[at].choose) {
            tray[at].choose();
        }
        return;
    }
    if (!model() || index != 0) {
        return;
    }
    // Uses the same test as the entry's label, so choosing it does what the label would say at
    // this moment.
    if (snoozedNow()) {
        model()->coordinator().cancelSnooze();
    } else {
        model()->coordinator().snooze();
    }
}

void NotchContainerModel::click() {
    if (!model()) {
        return;
    }
    NotchPickerState::shared().close("machine");
    model()->handleCollapsedClick();
}

// Without a model the bar counts as collapsed, with no announcement and no pointer on it.
QVariantList NotchContainerModel::barTarget(bool isPressed, bool reduceMotion) const {
    const auto* model = this->model();
    const auto target = BarSwell::barTarget(
        reduceMotion, model ? model->presentation() : PanelPresentation::collapsed,
        model && model->showsAnnouncement(), isPressed, model && model->isPointerOnBar(),
        latch::MotionSpeed::current(UserDefaults::standard()));
    // The list has five values in every case. Without a spring the third is false, and the last
    // two are only fillers, 0 and 1, so QML can read them by place without a test.
    return {target.scaleX, target.scaleY, target.spring.has_value(),
            target.spring ? target.spring->response : 0.0,
            target.spring ? target.spring->dampingFraction : 1.0};
}

// Reduce Motion wins over both directions. Otherwise the spring follows the presentation the model
// already has, so it must be asked for after the change: anything but collapsed opens.
QVariantList NotchContainerModel::presentationSpring(bool reduceMotion) const {
    const auto* model = this->model();
    const auto speed = latch::MotionSpeed::current(UserDefaults::standard());
    const bool opens = model && model->presentation() != PanelPresentation::collapsed;
    const auto spring = reduceMotion ? latch::NotchMotion::reduced()
                        : opens      ? latch::NotchMotion::open(speed)
                                     : latch::NotchMotion::close(speed);
    return {spring.response, spring.dampingFraction};
}

QVariantList NotchContainerModel::openSpring() const {
    const auto spring =
        latch::NotchMotion::open(latch::MotionSpeed::current(UserDefaults::standard()));
    return {spring.response, spring.dampingFraction};
}

// An empty page id is refused before the rule is asked, so QML can pass the id of no page.
bool NotchContainerModel::mountsPage(const QString& pageID) const {
    return model() && !pageID.isEmpty() &&
           PanelChrome::mountsPage(*model(), pageID.toStdString(), false);
}

// Both a missing model and an unknown id give an empty map, so QML has one case to test for.
QVariantMap NotchContainerModel::sessionEntry(const QString& id) const {
    if (!model()) {
        return {};
    }
    const auto& sessions = model()->store().sessions();
    const auto found = sessions.find(id.toStdString());
    return found == sessions.end() ? QVariantMap()
                                   : SessionListModel::entry(found->second, model()->store());
}

// An empty id is ignored rather than taken as closing, which has its own method below. Only the
// store is written here; state_ keeps the old conversation until a refresh reads it again.
void NotchContainerModel::openConversation(const QString& id) {
    if (model() && !id.isEmpty()) {
        model()->store().setOpenConversationID(id.toStdString());
    }
}

void NotchContainerModel::closeConversation() {
    if (model()) {
        model()->store().setOpenConversationID(std::nullopt);
    }
}

// Leaves the change of content to the view model. The lists here switch from cards to rows once a
// refresh finds that the content is no longer a spotlight.
void NotchContainerModel::showAll() {
    if (model()) {
        model()->showAllSessions();
    }
}

}  // namespace brimlatch
