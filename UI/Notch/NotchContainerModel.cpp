#include "UI/Notch/NotchContainerModel.hpp"

#include <QColor>

#include <algorithm>
#include <tuple>

#include "App/Shell/AppServices.hpp"
#include "Core/Runtime/MainActor.hpp"
#include "Core/Store/AgentGrouping.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "UI/Latch/MotionSpeed.hpp"
#include "UI/Latch/NotchMotion.hpp"
#include "UI/Latch/Palette.hpp"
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

/// One card or row of the sheet; a title that other sessions share tells
/// them apart.
QVariantMap entryOf(const Session& session, const SessionStore& store) {
    const auto brand = session.brand();
    const QString name = brand ? text(std::string(rawValue(*brand))) : QString();
    const bool ambiguous = store.ambiguousProjectNames().contains(session.projectName());
    return {
        {QStringLiteral("id"), text(session.id)},
        {QStringLiteral("title"), text(session.displayTitle(ambiguous))},
        {QStringLiteral("initial"), name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper()}};
}

std::optional<std::string> selectedCharacter() {
    return UserDefaults::standard().optionalString(selectedCharacterKey);
}

}  // namespace

NotchContainerModel::NotchContainerModel(QObject* parent) : QObject(parent) {}

NotchContainerModel::~NotchContainerModel() = default;

NotchViewModel* NotchContainerModel::model() const {
    return viewModel_ ? &viewModel_->model() : nullptr;
}

void NotchContainerModel::setViewModel(NotchViewModelBridge* viewModel) {
    if (viewModel_ == viewModel) {
        return;
    }
    connections_.clear();
    lifecycle_.reset();
    viewModel_ = viewModel;
    if (auto* model = this->model()) {
        lifecycle_ = std::make_unique<PanelLifecycle>(*model, NotchPickerState::shared());
        const auto tell = [this](auto) { Q_EMIT changed(); };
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
                    Q_EMIT changed();
                    break;
                default:
                    break;
            }
        }));
        connections_.push_back(model->store().changed().connect(tell));
        connections_.push_back(model->coordinator().changed().connect(tell));
        connections_.push_back(UserDefaults::standard().changed().connect(tell));
    }
    Q_EMIT viewModelChanged();
    Q_EMIT changed();
}

double NotchContainerModel::barHeight() const {
    return model() ? model()->geometry().barHeight : 32;
}

double NotchContainerModel::gapWidth() const {
    return model() ? model()->geometry().centerGapWidth : 0;
}

double NotchContainerModel::openWidth() const {
    const auto* model = this->model();
    return model ? CollapsedBarMetrics::openWidth(model->geometry().wingWidth,
                                                  model->geometry().centerGapWidth)
                 : 760;
}

double NotchContainerModel::listCeiling() const {
    return CollapsedBarMetrics::listCeiling(model() ? model()->geometry().screenVisibleHeight : 0);
}

double NotchContainerModel::markSize() const {
    return CollapsedBarMetrics::markSize(barHeight());
}

QVariantList NotchContainerModel::marks() const {
    QVariantList result;
    if (!model()) {
        return result;
    }
    for (const auto& group : AgentGrouping::groups(model()->store().displaySessions())) {
        const QString brand = group.brand ? text(std::string(rawValue(*group.brand))) : QString();
        result.append(QVariantMap{
            {QStringLiteral("brand"), brand},
            {QStringLiteral("initial"),
             brand.isEmpty() ? QStringLiteral("?") : brand.left(1).toUpper()},
            {QStringLiteral("waitingCount"), group.waitingCount},
            {QStringLiteral("waitingKind"),
             group.waitingKind ? static_cast<int>(*group.waitingKind) : -1},
            {QStringLiteral("badgeWidth"), CollapsedBarMetrics::badgeWidth(group.waitingCount)},
            {QStringLiteral("size"), markSize()},
        });
    }
    return result;
}

bool NotchContainerModel::showsWorkingRing() const {
    if (!model()) {
        return false;
    }
    const auto& sessions = model()->store().displaySessions();
    const bool anyWorking = std::any_of(sessions.begin(), sessions.end(), [](const Session& s) {
        return s.status.is(SessionStatus::Case::working);
    });
    return CollapsedBarMetrics::showsWorkingRing(selectedCharacter().value_or(""), anyWorking);
}

bool NotchContainerModel::showsCompanion() const {
    return model() && selectedCharacter().value_or("") != "usage" &&
           !model()->store().displaySessions().empty();
}

bool NotchContainerModel::introIsRunning() const {
    return model() && model()->store().introIsRunning();
}

bool NotchContainerModel::isConcealed() const {
    return model() && model()->isBarConcealed(UserDefaults::standard().boolean("hidesWhenIdle"));
}

bool NotchContainerModel::hidesMarks() const {
    return model() && model()->hidesBarMarks() &&
           model()->presentation() == PanelPresentation::collapsed;
}

bool NotchContainerModel::isSnoozed() const {
    if (!model()) {
        return false;
    }
    const auto until = model()->coordinator().snoozedUntil();
    return until && *until > currentDate();
}

int NotchContainerModel::displayCount() const {
    return model() ? static_cast<int>(model()->store().displaySessions().size()) : 0;
}

bool NotchContainerModel::showsConversation() const {
    return model() && PanelChrome::showsConversation(*model(), false);
}

bool NotchContainerModel::showsSessionFilter() const {
    return model() && PanelChrome::showsSessionFilter(*model(), false);
}

QString NotchContainerModel::conversationTitle() const {
    if (!showsConversation()) {
        return {};
    }
    const auto& store = model()->store();
    return text(store.sessions().at(*store.openConversationID()).displayTitle());
}

QString NotchContainerModel::openConversationID() const {
    const auto* model = this->model();
    return model ? text(model->store().openConversationID().value_or("")) : QString();
}

QStringList NotchContainerModel::sessionIDs() const {
    QStringList ids;
    if (const auto* model = this->model()) {
        for (const auto& [id, session] : model->store().sessions()) {
            ids.append(text(id));
        }
    }
    return ids;
}

int NotchContainerModel::sheetContent() const {
    if (!model()) {
        return Nothing;
    }
    PanelSheetChoice::Inputs inputs;
    inputs.presentation = model()->presentation();
    inputs.hasUsageNotice = model()->coordinator().usageNotice().has_value();
    inputs.hasAttentionSession = model()->store().attentionSession().has_value();
    return static_cast<int>(PanelSheetChoice::choose(inputs));
}

QString NotchContainerModel::peekTitle() const {
    if (!model()) {
        return {};
    }
    const auto& session = model()->store().attentionSession();
    return session ? text(session->displayTitle()) : QString();
}

std::unique_ptr<SpotlightContent> NotchContainerModel::spotlight() const {
    if (!model()) {
        return nullptr;
    }
    const auto* ids = std::get_if<SheetContent::spotlight>(&model()->sheetContent().value);
    if (!ids) {
        return nullptr;
    }
    auto& defaults = UserDefaults::standard();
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

bool NotchContainerModel::showsSpotlight() const {
    return spotlight() != nullptr;
}

QVariantList NotchContainerModel::spotlightCards() const {
    QVariantList result;
    if (const auto content = spotlight()) {
        for (const auto& card : content->cards) {
            result.append(entryOf(card, model()->store()));
        }
    }
    return result;
}

QString NotchContainerModel::showAllLabel() const {
    const auto content = spotlight();
    return content ? text(content->label()) : QString();
}

QVariantList NotchContainerModel::tally() const {
    QVariantList result;
    const auto content = spotlight();
    if (!content) {
        return result;
    }
    const auto& others = content->others;
    const std::vector<std::tuple<int, const char*, QColor>> counters{
        {others.waiting, "waiting", latch::Palette::amber()},
        {others.failed, "failed", latch::Palette::red()},
        {others.finished, "finished", latch::Palette::green()},
        {others.working, "working", latch::Palette::azure()},
    };
    for (const auto& [count, word, colour] : counters) {
        if (count >= 1) {
            result.append(QVariantMap{{QStringLiteral("count"), count},
                                      {QStringLiteral("word"), QString::fromLatin1(word)},
                                      {QStringLiteral("colour"), colour}});
        }
    }
    return result;
}

QVariantList NotchContainerModel::rows() const {
    QVariantList result;
    if (!model()) {
        return result;
    }
    for (const auto& session : model()->store().displaySessions()) {
        result.append(entryOf(session, model()->store()));
    }
    return result;
}

namespace {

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
    const auto& choices = AppServices::trayChoices();
    return choices ? choices() : std::vector<MenuChoice>{};
}

/// Where the tray's choices start among the bar menu's entries.
constexpr int trayChoicesAt = 4;

}  // namespace

QVariantList NotchContainerModel::menuItems() const {
    QVariantList entries{
        menuEntry(
            QStringLiteral("snoozeItem"),
            isSnoozed() ? QStringLiteral("Stop Snoozing") : QStringLiteral("Snooze for 15 Minutes"),
            true),
        menuEntry(QString(), QString(), false),
        // Enabled once the settings window has registered its opener.
        menuEntry(QStringLiteral("settingsItem"), QStringLiteral("Settings…"),
                  static_cast<bool>(AppServices::openSettings())),
    };
    const auto tray = trayChoicesNow();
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

void NotchContainerModel::chooseMenuItem(int index) {
    if (index == 2) {
        if (const auto& open = AppServices::openSettings()) {
            open();
        }
        return;
    }
    if (index >= trayChoicesAt) {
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
    if (isSnoozed()) {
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

QVariantList NotchContainerModel::barTarget(bool isPressed, bool reduceMotion) const {
    const auto* model = this->model();
    const auto target = BarSwell::barTarget(
        reduceMotion, model ? model->presentation() : PanelPresentation::collapsed,
        model && model->showsAnnouncement(), isPressed, model && model->isPointerOnBar(),
        latch::MotionSpeed::current(UserDefaults::standard()));
    return {target.scaleX, target.scaleY, target.spring.has_value(),
            target.spring ? target.spring->response : 0.0,
            target.spring ? target.spring->dampingFraction : 1.0};
}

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

bool NotchContainerModel::mountsPage(const QString& pageID) const {
    return model() && !pageID.isEmpty() &&
           PanelChrome::mountsPage(*model(), pageID.toStdString(), false);
}

QVariantMap NotchContainerModel::sessionEntry(const QString& id) const {
    if (!model()) {
        return {};
    }
    const auto& sessions = model()->store().sessions();
    const auto found = sessions.find(id.toStdString());
    return found == sessions.end() ? QVariantMap() : entryOf(found->second, model()->store());
}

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

void NotchContainerModel::showAll() {
    if (model()) {
        model()->showAllSessions();
    }
}

}  // namespace brimlatch
