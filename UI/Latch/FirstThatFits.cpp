/*
 * Measures the children's implicit widths, picks one with choose(), and shows and sizes it while
 * hiding the rest. Completion, added or removed children, a new width and a child's changed
 * implicit size all lead to relayout(), which runs at once and ignores calls made while it is
 * working.
 */
#include "UI/Latch/FirstThatFits.hpp"

namespace brimlatch::latch {

int FirstThatFits::choose(const std::vector<double>& idealWidths, double offered) {
    for (std::size_t i = 0; i < idealWidths.size(); ++i) {
        // A hair of slack: widths measured from text carry rounding.
        if (idealWidths[i] <= offered + 0.01) {
            return static_cast<int>(i);
        }
    }
    // Also covers an empty list, which gives -1. With widths 200 and 120, an offer of 150 picks
    // index 1, and so does 100, where neither fits.
    return static_cast<int>(idealWidths.size()) - 1;
}

FirstThatFits::FirstThatFits(QQuickItem* parent) : QQuickItem(parent) {}

void FirstThatFits::componentComplete() {
    QQuickItem::componentComplete();
    relayout();
}

void FirstThatFits::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemChildAddedChange) {
        follow(data.item);
    }
    if ((change == ItemChildAddedChange || change == ItemChildRemovedChange) &&
        isComponentComplete()) {
        relayout();
    }
}

void FirstThatFits::geometryChange(const QRectF& next, const QRectF& previous) {
    QQuickItem::geometryChange(next, previous);
    // A height change alone cannot alter the choice, so it is ignored.
    if (next.width() != previous.width() && isComponentComplete()) {
        relayout();
    }
}

void FirstThatFits::follow(QQuickItem* child) {
    connections_.push_back(
        connect(child, &QQuickItem::implicitWidthChanged, this, [this] { relayout(); }));
    connections_.push_back(
        connect(child, &QQuickItem::implicitHeightChanged, this, [this] { relayout(); }));
}

void FirstThatFits::relayout() {
    // Sizing a child or setting the implicit size below can change geometry and call back in here;
    // the flag stops that recursion.
    if (laying_) {
        return;
    }
    laying_ = true;
    const QList<QQuickItem*> children = childItems();
    std::vector<double> widths;
    widths.reserve(children.size());
    for (QQuickItem* child : children) {
        widths.push_back(child->implicitWidth());
    }
    const int index = choose(widths, width());
    for (int i = 0; i < children.size(); ++i) {
        QQuickItem* child = children[i];
        child->setVisible(i == index);
        if (i == index) {
            child->setPosition({0, 0});
            child->setWidth(width());
            child->setHeight(child->implicitHeight());
        }
    }
    // Taken from the first child, not the chosen one: otherwise a layout that follows the implicit
    // width would keep offering the narrow width and the first child could not return.
    setImplicitWidth(children.isEmpty() ? 0 : children.first()->implicitWidth());
    setImplicitHeight(index < 0 ? 0 : children[index]->implicitHeight());
    laying_ = false;
    // Signalled after the flag is cleared, so a handler that changes sizes gets a fresh layout.
    if (index != chosen_) {
        chosen_ = index;
        Q_EMIT chosenChanged();
    }
}

}  // namespace brimlatch::latch
