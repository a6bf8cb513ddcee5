#include "UI/Edge/EdgeStripModel.hpp"

#include "Core/Store/SessionStore.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "UI/Attention/AttentionCoordinator.hpp"
#include "UI/Edge/EdgeContainerLayout.hpp"
#include "UI/Edge/EdgeStripLabel.hpp"
#include "UI/Edge/EdgeStripMenu.hpp"
#include "Windows/ViewModel/NotchViewModel.hpp"

namespace brimlatch {
namespace {

constexpr const char* hidesWhenIdleKey = "hidesWhenIdle";

QRectF qrect(const Rect& rect) {
    return {rect.x, rect.y, rect.width, rect.height};
}

}  // namespace

EdgeStripModel::EdgeStripModel(NotchViewModel& model, SessionStore& store,
                               AttentionCoordinator& coordinator, UserDefaults& defaults,
                               QObject* parent)
    : QObject(parent),
      model_(model),
      store_(store),
      coordinator_(coordinator),
      defaults_(defaults) {
    connections_.push_back(
        model_.changed().connect([this](NotchViewModel::Property) { refresh(); }));
    connections_.push_back(store_.changed().connect([this](SessionStore::Property) { refresh(); }));
    connections_.push_back(
        coordinator_.changed().connect([this](AttentionCoordinator::Property) { refresh(); }));
    connections_.push_back(defaults_.changed().connect([this](const std::string&) { refresh(); }));
    connections_.push_back(dimmer_.changed().connect([this] { Q_EMIT changed(); }));
    refresh();
}

EdgeStripModel::~EdgeStripModel() = default;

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
    concealed_ = model_.isBarConcealed(defaults_.boolean(hidesWhenIdleKey, false));

    const auto thin = EdgeStripContent::thinStrip(sessions);
    dashes_.clear();
    for (const auto& dash : thin.dashes) {
        dashes_.append(
            QVariantMap{{"id", QString::fromStdString(dash.id)}, {"opacity", dash.opacity}});
    }
    more_ = thin.more.value_or(0);
    moreLabel_ =
        thin.more ? QString::fromStdString(EdgeStripContent::moreLabel(*thin.more)) : QString();
    accessibilityLabel_ = QString::fromStdString(EdgeStripContent::accessibilityLabel(sessions));

    marks_.clear();
    foldedText_.clear();
    foldedLabel_.clear();
    isSnoozed_ = false;
    hasCompanion_ = false;
    labelShown_ = false;
    labelRows_.clear();
    labelMore_.clear();
    if (frames) {
        const auto& content = frames->content;
        for (const auto& mark : content.marks) {
            const auto look = EdgeStripContent::markLook(mark);
            marks_.append(
                QVariantMap{{"brand", mark.brand ? QString::fromUtf8(rawValue(*mark.brand).data(),
                                                                     rawValue(*mark.brand).size())
                                                 : QString()},
                            {"waiting", mark.waiting},
                            {"height", look.height},
                            {"whiteIcon", look.whiteIcon},
                            {"showsCount", look.showsCount}});
        }
        if (content.folded > 0) {
            foldedText_ = QString::fromStdString(EdgeStripContent::foldedText(content.folded));
            foldedLabel_ = QString::fromStdString(EdgeStripContent::foldedLabel(content.folded));
        }
        isSnoozed_ = content.isSnoozed;
        hasCompanion_ = content.hasCompanion;
        dimmer_.show(EdgeStripContent::dimKey(sessions, stateWords, content));

        const EdgeStripLabel::Facts facts{presentation, stripIdle_, model_.hoveredStripBrand()};
        if (auto label =
                EdgeStripLabel::make(facts, *frames, sessions, store_.ambiguousProjectNames())) {
            labelShown_ = true;
            for (const auto& row : label->rows) {
                labelRows_.append(QVariantMap{{"id", QString::fromStdString(row.id)},
                                              {"title", QString::fromStdString(row.title)}});
            }
            labelMore_ = QString::fromStdString(label->more.value_or(""));
            labelX_ = label->x;
            labelCentreY_ = label->centreY;
        }
        const Rect window = frames->edge.windowFrame();
        surface_ = qrect(EdgeContainerLayout::local(
            EdgeContainerLayout::currentRect(presentation, *frames, showsDetails_,
                                             model_.sheetHeight()),
            window));
        hairline_ = qrect(EdgeContainerLayout::hairline(*frames, showsDetails_));
    }
    const auto spine = EdgeContainerLayout::spine(presentation, compact, stripIdle_, frames);
    flare_ = spine.flare;
    radius_ = spine.radius;

    menu_.clear();
    const auto side = frames ? std::optional<ScreenSide>(frames->edge.side) : std::nullopt;
    for (const auto& item : EdgeStripMenu::items(
             isSnoozed_, side, compact, defaults_.boolean(EdgeStripMenu::lockedKey, false))) {
        menu_.append(QVariantMap{{"title", QString::fromStdString(item.title)},
                                 {"action", item.action ? static_cast<int>(*item.action) : -1},
                                 {"isToggle", item.isToggle},
                                 {"isOn", item.isOn}});
    }
    Q_EMIT changed();
}

void EdgeStripModel::press(double windowY, double currentY) {
    model_.pressStrip(windowY);
    model_.moveStrip(currentY);
}

void EdgeStripModel::release() {
    model_.endStripGesture();
}

void EdgeStripModel::activate() {
    model_.handleCollapsedClick();
}

void EdgeStripModel::perform(int action) {
    if (action < 0 || action > static_cast<int>(EdgeStripMenu::Action::settings)) {
        return;
    }
    EdgeStripMenu::perform(static_cast<EdgeStripMenu::Action>(action), coordinator_, defaults_,
                           openPlacementSettings);
}

void EdgeStripModel::hidden() {
    dimmer_.hide();
}

}  // namespace brimlatch
