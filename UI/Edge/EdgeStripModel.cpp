/*
 * Turns the view model's geometry, the sessions, the coordinator's state and the settings into the
 * values the edge views draw. A change in any of these four sources runs one full refresh(), which
 * fills the fields and keyed lists and then has the change tracker announce them. While the hover
 * label shows, a timer also recomputes that label alone on each minute. Presses and menu choices
 * travel the other way, to the view model, the coordinator or the settings.
 */
#include "UI/Edge/EdgeStripModel.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "Core/Runtime/MainActor.hpp"
#include "Core/Store/AgentGrouping.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "UI/Attention/AttentionCoordinator.hpp"
#include "UI/Card/SessionSignal.hpp"
#include "UI/Card/SessionStateWords.hpp"
#include "UI/Edge/EdgeContainerLayout.hpp"
#include "UI/Edge/EdgeStripLabel.hpp"
#include "UI/Edge/EdgeStripMenu.hpp"
#include "UI/Models/PropertyChanges.hpp"
#include "Windows/ViewModel/NotchViewModel.hpp"

namespace brimlatch {
namespace {

constexpr const char* hidesWhenIdleKey = "hidesWhenIdle";

QRectF qrect(const Rect& rect) {
    return {rect.x, rect.y, rect.width, rect.height};
}

QString text(std::string_view value) {
    // The size is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

/// The waiting count's colour: the signal of the most urgent reason.
QColor countColour(std::optional<WaitingKind> kind) {
    // A missing kind counts as approval. That case breaks out to the final return, which also
    // covers a value outside the enum.
    switch (kind.value_or(WaitingKind::approval)) {
        case WaitingKind::finish:
            return SessionSignal::doneUnread();
        case WaitingKind::failure:
            return SessionSignal::failed();
        case WaitingKind::question:
            return SessionSignal::question();
        case WaitingKind::approval:
            break;
    }
    return SessionSignal::approval();
}

/// The agent icon's tone: white while the brand waits on the user, else a
/// quiet grey.
QColor iconTone(bool white) {
    return white ? QColor(Qt::white) : QColor::fromRgb(196, 196, 198);
}

}  // namespace

// The role names given to each list here fix the order of the values that refresh() and
// updateLabel() put in a row. A role added or moved here needs the same change there, or the views
// read the wrong value under a name.
EdgeStripModel::EdgeStripModel(NotchViewModel& model, SessionStore& store,
                               AttentionCoordinator& coordinator, UserDefaults& defaults,
                               QObject* parent)
    : EdgeStripSource(parent),
      model_(model),
      store_(store),
      coordinator_(coordinator),
      defaults_(defaults),
      dashes_(
          std::make_unique<KeyedListModel>(QList<QByteArray>{"sessionID", "opacity", "colour"})),
      marks_(std::make_unique<KeyedListModel>(
          QList<QByteArray>{"brand", "waiting", "countKind", "countColour", "height", "whiteIcon",
                            "tone", "showsCount"})),
      labelRows_(std::make_unique<KeyedListModel>(
          QList<QByteArray>{"sessionID", "title", "stateLabel", "stateColour", "stateDetail"})),
      menuRows_(std::make_unique<KeyedListModel>(
          QList<QByteArray>{"title", "action", "isToggle", "isOn", "isEnabled"})) {
    // This has to exist before the first refresh() and before a signal can arrive, since both use
    // it.
    changes_ = std::make_unique<PropertyChanges>(*this);
    // This default can be replaced from outside, but the refresh() at the end of the constructor
    // has already used it by then. It asks for the date on each call, so the words follow the
    // clock.
    stateWords = [](const Session& session) -> std::optional<std::string> {
        return SessionStateWords::describe(session, currentDate()).text();
    };
    // The property that changed is ignored: the values depend on several sources at once, so each
    // signal recomputes them all. The handlers capture this, so the connections must not outlive
    // the model.
    connections_.push_back(
        model_.changed().connect([this](NotchViewModel::Property) { refresh(); }));
    connections_.push_back(store_.changed().connect([this](SessionStore::Property) { refresh(); }));
    connections_.push_back(
        coordinator_.changed().connect([this](AttentionCoordinator::Property) { refresh(); }));
    connections_.push_back(defaults_.changed().connect([this](const std::string&) { refresh(); }));
    // Dimming alters only the opacity, which opacity() reads straight from the dimmer, so telling
    // is enough and nothing is recomputed.
    connections_.push_back(dimmer_.changed().connect([this] { changes_->tell(*this); }));
    refresh();
}

// Defined here because PropertyChanges is only declared in the header, and a unique_ptr needs the
// complete type to delete it.
EdgeStripModel::~EdgeStripModel() = default;

// The order inside matters. stripIdle_ is set before updateLabel() reads it, isSnoozed_ before the
// menu is built from it, and collapsed_ before the menu is kept or hidden at the end.
void EdgeStripModel::refresh() {
    const auto frames = model_.edgeFrames();
    const auto& sessions = store_.displaySessions();
    const auto presentation = model_.presentation();
    const bool compact = defaults_.boolean(EdgeStripMenu::compactKey, false);
    stripIdle_ = model_.strip().is<StripInteraction::idle>();
    hasEdge_ = frames.has_value();
    left_ = frames && frames->edge.side == ScreenSide::left;
    showsDetails_ = EdgeContainerLayout::detailed(compact, stripIdle_);
    collapsed_ = presentation == PanelPresentation::collapsed;
    peeking_ = presentation == PanelPresentation::peeking;
    contentPadding_ = EdgeContainerLayout::contentPadding(presentation);
    headerHeight_ = frames ? EdgeContainerLayout::visibleHeaderHeight(presentation, *frames) : 0;
    concealed_ = model_.isBarConcealed(defaults_.boolean(hidesWhenIdleKey, false));

    const auto thin = EdgeStripContent::thinStrip(sessions);
    std::vector<KeyedListModel::Row> dashes;
    // The dashes are the first sessions, in order.
    for (std::size_t index = 0; index < thin.dashes.size(); ++index) {
        const auto& dash = thin.dashes[index];
        const QString id = QString::fromStdString(dash.id);
        // The colour is taken from the session at the same index, so dashes that skipped or
        // reordered sessions would show another session's colour.
        dashes.push_back({id, {id, dash.opacity, signalColor(sessions[index])}});
    }
    dashes_->update(std::move(dashes));
    more_ = thin.more.value_or(0);
    moreLabel_ =
        thin.more ? QString::fromStdString(EdgeStripContent::moreLabel(*thin.more)) : QString();
    accessibilityLabel_ = QString::fromStdString(EdgeStripContent::accessibilityLabel(sessions));

    std::vector<KeyedListModel::Row> marks;
    foldedText_.clear();
    foldedLabel_.clear();
    isSnoozed_ = false;
    hasCompanion_ = false;
    // Without an edge placement the label is hidden and the marks end up empty, while the surface
    // and hairline keep their last rectangles.
    if (!frames) {
        hideLabel();
    } else {
        const auto& content = frames->content;
        for (const auto& mark : content.marks) {
            const auto look = EdgeStripContent::markLook(mark);
            const QString brand = mark.brand ? text(rawValue(*mark.brand)) : QString();
            // A mark without a waiting kind carries 0 as its kind and the approval colour, the
            // fallback of countColour().
            marks.push_back({brand,
                             {brand, mark.waiting, mark.kind ? static_cast<int>(*mark.kind) : 0,
                              countColour(mark.kind), look.height, look.whiteIcon,
                              iconTone(look.whiteIcon), look.showsCount}});
        }
        if (content.folded > 0) {
            foldedText_ = QString::fromStdString(EdgeStripContent::foldedText(content.folded));
            foldedLabel_ = QString::fromStdString(EdgeStripContent::foldedLabel(content.folded));
        }
        isSnoozed_ = content.isSnoozed;
        hasCompanion_ = content.hasCompanion;
        // The key is built partly from stateWords, so replacing that function also changes the key
        // the dimmer gets.
        dimmer_.show(EdgeStripContent::dimKey(sessions, stateWords, content));

        // This fills the label's fields without announcing them; the tell() further down does that
        // together with the rest.
        updateLabel(*frames, presentation);
        const Rect window = frames->edge.windowFrame();
        surface_ = qrect(EdgeContainerLayout::local(
            EdgeContainerLayout::currentRect(presentation, *frames, showsDetails_,
                                             model_.sheetHeight()),
            window));
        hairline_ = qrect(EdgeContainerLayout::hairline(*frames, showsDetails_));
    }
    marks_->update(std::move(marks));
    // The frames go in as an optional, so the flare and radius are set with or without an edge.
    const auto spine = EdgeContainerLayout::spine(presentation, compact, stripIdle_, frames);
    flare_ = spine.flare;
    radius_ = spine.radius;

    // The menu is kept in two forms, maps for menu() and keyed rows for the views. One loop builds
    // both, so they cannot drift apart.
    menu_.clear();
    std::vector<KeyedListModel::Row> menuRows;
    const auto side = frames ? std::optional<ScreenSide>(frames->edge.side) : std::nullopt;
    for (const auto& item : EdgeStripMenu::items(isSnoozed_, side, compact,
                                                 defaults_.boolean(EdgeStripMenu::lockedKey, false),
                                                 canOpenSettings ? canOpenSettings() : false)) {
        const QString title = QString::fromStdString(item.title);
        // Dividers become -1, a number perform() turns away.
        const int action = item.action ? static_cast<int>(*item.action) : -1;
        menu_.append(QVariantMap{{"title", title},
                                 {"action", action},
                                 {"isToggle", item.isToggle},
                                 {"isOn", item.isOn},
                                 {"isEnabled", item.isEnabled}});
        // Dividers repeat, so a row is known by its place.
        menuRows.push_back({QString::number(menuRows.size()),
                            {title, action, item.isToggle, item.isOn, item.isEnabled}});
    }
    menuRows_->update(std::move(menuRows));
    // Told once the fields are all in place, so a view that reads one property in answer to
    // another's change does not meet a half-updated model.
    changes_->tell(*this);
    // The menu belongs to the collapsed strip.
    if (!collapsed_) {
        hideMenu();
    }
}

// The rows, the line for the rest and the place stay as they were: the label
// fades out showing them.
void EdgeStripModel::hideLabel() {
    labelShown_ = false;
    // Without this the pending tick would run updateLabel() again for a label that is already
    // hidden.
    labelTick_.cancel();
}

void EdgeStripModel::updateLabel(const EdgeFrames& frames, PanelPresentation presentation) {
    // Starting from hidden also drops the earlier timer. If the label is still due, labelShown_ is
    // true again before anything is told, so the views see no flicker.
    hideLabel();
    const auto& sessions = store_.displaySessions();
    const EdgeStripLabel::Facts facts{presentation, stripIdle_, model_.hoveredStripBrand()};
    auto label = EdgeStripLabel::make(facts, frames, sessions, store_.ambiguousProjectNames());
    // Leaving here keeps the old rows and starts no new timer.
    if (!label) {
        return;
    }
    labelShown_ = true;
    const Date now = currentDate();
    std::vector<KeyedListModel::Row> rows;
    for (const auto& row : label->rows) {
        const QString id = QString::fromStdString(row.id);
        // The values follow the order of labelRows_'s roles. The three state values stay blank if
        // the session is not found below.
        QList<QVariant> values{id, QString::fromStdString(row.title), QString(), QVariant(),
                               QString()};
        const auto session = std::find_if(sessions.begin(), sessions.end(),
                                          [&](const Session& shown) { return shown.id == row.id; });
        if (session != sessions.end()) {
            const auto words = SessionStateWords::describe(*session, now);
            values[2] = QString::fromStdString(words.label);
            values[3] = words.colour;
            values[4] = QString::fromStdString(words.detail.value_or(""));
        }
        rows.push_back({id, std::move(values)});
    }
    labelRows_->update(std::move(rows));
    labelMore_ = QString::fromStdString(label->more.value_or(""));
    labelX_ = label->x;
    labelCentreY_ = label->centreY;
    // The elapsed times move on with the clock, on the minute.
    const double intoMinute = std::fmod(std::max(0.0, now.unixSeconds()), 60.0);
    // At 125 seconds, 5 are into the minute and the wait is 55. Exactly on a minute the wait is a
    // full 60, never zero, so the timer cannot fire in a tight loop. Times before 1970 are clamped
    // to 0, as a negative remainder would stretch the wait past a minute.
    const auto untilMinute =
        std::chrono::duration_cast<Duration>(std::chrono::duration<double>(60.0 - intoMinute));
    // Each tick calls updateLabel(), which sets the next one, until the label no longer shows or
    // the edge is gone. The frames are fetched afresh because the strip may have moved meanwhile,
    // and the tick has to tell by itself as no refresh() surrounds it.
    labelTick_ = MainActor::current().after(untilMinute, [this] {
        if (auto frames = model_.edgeFrames()) {
            updateLabel(*frames, model_.presentation());
            changes_->tell(*this);
        }
    });
}

// There is no separate call for a drag's movement: the starting y and the current one come
// together, and the view model is given the press first, then the move.
void EdgeStripModel::press(double windowY, double currentY) {
    model_.pressStrip(windowY);
    model_.moveStrip(currentY);
}

void EdgeStripModel::release() {
    model_.endStripGesture();
}

void EdgeStripModel::cancel() {
    model_.pointerReleased();
}

void EdgeStripModel::activate() {
    model_.handleCollapsedClick();
}

void EdgeStripModel::perform(int action) {
    // The number comes from QML, so it is checked before the cast. The upper bound relies on
    // settings being the last enumerator; an action added after it would be refused.
    if (action < 0 || action > static_cast<int>(EdgeStripMenu::Action::settings)) {
        return;
    }
    EdgeStripMenu::perform(static_cast<EdgeStripMenu::Action>(action), coordinator_, defaults_,
                           openPlacementSettings);
}

void EdgeStripModel::showMenu(const QRectF& windowRect) {
    if (menuRect_ == windowRect) {
        return;
    }
    // A menu that only moves leaves menuShown true, so comparing values would find no change. The
    // signal is sent directly to let listeners pick up the new rectangle.
    const bool moved = menuRect_.has_value();
    menuRect_ = windowRect;
    if (moved) {
        Q_EMIT menuChanged();
    } else {
        changes_->tell(*this);
    }
}

void EdgeStripModel::hideMenu() {
    // refresh() calls this each time the strip is not collapsed, so with no menu open it must stay
    // silent.
    if (menuRect_) {
        menuRect_.reset();
        changes_->tell(*this);
    }
}

void EdgeStripModel::hidden() {
    // The next refresh() with an edge calls the dimmer's show() again.
    dimmer_.hide();
}

}  // namespace brimlatch
