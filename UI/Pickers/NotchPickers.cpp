/*
 * Presents the picker state to QML. Signals from the state are passed on as Qt signals, and the
 * open id goes to the base link, which finds the matching pill's anchor. Reads go straight to the
 * state's current payload, so a property of the other popup kind comes back empty. Choices travel
 * the other way, into the state, which closes the popup.
 */
#include "UI/Pickers/NotchPickers.hpp"

#include <QVariantMap>

#include <algorithm>
#include <functional>

#include "UI/Pickers/NotchPickerState.hpp"

namespace brimlatch {
namespace {

QString text(const std::string& value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

QString text(const std::optional<std::string>& value) {
    return value ? text(*value) : QString();
}

// Null both when nothing is open and when the open popup is a grid, so callers need one test.
const NotchPickerState::list* listOf(const NotchPickerState& state) {
    return state.payload() ? std::get_if<NotchPickerState::list>(&*state.payload()) : nullptr;
}

const NotchPickerState::companions* gridOf(const NotchPickerState& state) {
    return state.payload() ? std::get_if<NotchPickerState::companions>(&*state.payload()) : nullptr;
}

}  // namespace

NotchPickers::NotchPickers(QObject* parent)
    : latch::NotchPickerLink(parent), state_(&NotchPickerState::shared()) {
    follow();
}

NotchPickers::~NotchPickers() = default;

void NotchPickers::setState(NotchPickerState& state) {
    if (state_ == &state) {
        return;
    }
    state_ = &state;
    follow();
    // follow() brings only the open id up to date, so views are told here to read the rest again.
    Q_EMIT payloadChanged();
    Q_EMIT choosingIDChanged();
}

void NotchPickers::follow() {
    connections_.clear();
    connections_.push_back(
        state_->openIDChanged.connect([this] { setOpenID(text(state_->openID())); }));
    connections_.push_back(state_->payloadChanged.connect([this] {
        if (state_->payload()) {
            // Closing also assigns a payload, an empty one, which is not counted: opening a list,
            // switching to a grid and closing adds 2.
            ++opening_;
        }
        Q_EMIT payloadChanged();
    }));
    connections_.push_back(
        state_->choosingIDChanged.connect([this] { Q_EMIT choosingIDChanged(); }));
    // The signals tell only of later changes, so a popup already open is picked up here.
    setOpenID(text(state_->openID()));
}

NotchPickers::Payload NotchPickers::payload() const {
    if (listOf(*state_)) {
        return Payload::List;
    }
    return gridOf(*state_) ? Payload::Companions : Payload::None;
}

QVariantList NotchPickers::rows() const {
    QVariantList rows;
    if (const auto* list = listOf(*state_)) {
        for (const auto& row : list->rows) {
            // The row's action stays behind; the view hands back the row's index to chooseRow()
            // instead.
            rows.append(QVariantMap{{QStringLiteral("id"), text(row.id)},
                                    {QStringLiteral("title"), text(row.title)},
                                    {QStringLiteral("isSelected"), row.isSelected}});
        }
    }
    return rows;
}

QVariantList NotchPickers::choices() const {
    QVariantList choices;
    if (const auto* grid = gridOf(*state_)) {
        for (const auto& choice : grid->grid.choices) {
            choices.append(QVariantMap{{QStringLiteral("id"), text(choice.id)},
                                       {QStringLiteral("name"), text(choice.name)}});
        }
    }
    return choices;
}

QString NotchPickers::selectedID() const {
    const auto* grid = gridOf(*state_);
    return grid ? text(grid->grid.selectedID) : QString();
}

QString NotchPickers::choosingID() const {
    return text(state_->choosingID());
}

void NotchPickers::dismiss() {
    state_->dismiss();
}

void NotchPickers::chooseRow(int index) {
    const auto* list = listOf(*state_);
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (!list || index < 0 || static_cast<std::size_t>(index) >= list->rows.size()) {
        return;
    }
    // The row's action may change the state it came from.
    const std::function<void()> choose = list->rows[static_cast<std::size_t>(index)].choose;
    if (choose) {
        choose();
    }
    state_->dismiss();
}

void NotchPickers::chooseCompanion(const QString& id, double playing) {
    state_->choose(id.toStdString(), playing);
}

QPointF NotchPickers::popupOrigin(const QRectF& anchor, const QSizeF& size) const {
    constexpr double gap = 6;
    // For a pill with its right edge at 300 and top at 400, a popup of 180 by 120 goes to (120,
    // 274).
    return {anchor.right() - size.width(), anchor.top() - gap - size.height()};
}

double NotchPickers::listMaxHeight(const QRectF& anchor) const {
    // A pill top at 400 allows 388; below 84 the minimum of 72 takes over.
    return std::max(anchor.top() - 12, 72.0);
}

}  // namespace brimlatch
