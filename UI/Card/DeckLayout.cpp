/*
 * Arranges visible child tiles in rows, each tile taking a full or half width as its attached span
 * asks. Changes to columns, spacing, width, children or their heights only call `polish()`, and Qt
 * then runs `updatePolish()` once before the next frame, however many changes came. That pass asks
 * `DeckPacking` for the rows, sizes and places the tiles, and reports the total as the implicit
 * size.
 */
#include "UI/Card/DeckLayout.hpp"

#include <QtQml/qqml.h>

#include <algorithm>

#include "UI/Card/DeckPacking.hpp"

namespace brimlatch {

void DeckSpan::setSpan(int span) {
    if (span == span_) {
        return;
    }
    span_ = span;
    Q_EMIT spanChanged();
}

DeckLayout::DeckLayout(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, false);
}

DeckSpan* DeckLayout::qmlAttachedProperties(QObject* object) {
    // The attached object is a child of the item it describes and is deleted with it.
    return new DeckSpan(object);
}

void DeckLayout::setColumns(int columns) {
    if (columns == columns_) {
        return;
    }
    columns_ = columns;
    polish();
    Q_EMIT columnsChanged();
}

void DeckLayout::setSpacing(double spacing) {
    if (spacing == spacing_) {
        return;
    }
    spacing_ = spacing;
    polish();
    Q_EMIT spacingChanged();
}

void DeckLayout::follow(QQuickItem* child) {
    // `follow()` runs again for the same child on every layout pass; without unique connections
    // they would pile up.
    connect(child, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish,
            Qt::UniqueConnection);
    connect(child, &QQuickItem::visibleChanged, this, &QQuickItem::polish, Qt::UniqueConnection);
    // Passing false finds an attached span without creating one, so a tile that never set a span
    // has none here.
    if (auto* span =
            qobject_cast<DeckSpan*>(qmlAttachedPropertiesObject<DeckLayout>(child, false))) {
        connect(span, &DeckSpan::spanChanged, this, &QQuickItem::polish, Qt::UniqueConnection);
    }
}

void DeckLayout::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemChildAddedChange) {
        follow(data.item);
        polish();
    } else if (change == ItemChildRemovedChange) {
        // A removed child may live on under another parent, where its height and visibility must
        // no longer trigger this layout.
        disconnect(data.item, nullptr, this, nullptr);
        polish();
    }
}

void DeckLayout::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Only the width feeds the layout, so a height set from the implicit size does not start
    // another pass.
    if (newGeometry.width() != oldGeometry.width()) {
        polish();
    }
}

void DeckLayout::updatePolish() {
    std::vector<QQuickItem*> tiles;
    std::vector<DeckPacking::TileSpan> spans;
    for (QQuickItem* child : childItems()) {
        if (!child->isVisible()) {
            continue;
        }
        // Followed again because the attached span may have been created after the child was
        // added.
        follow(child);
        const auto* span =
            qobject_cast<DeckSpan*>(qmlAttachedPropertiesObject<DeckLayout>(child, false));
        // Both vectors grow together and skip hidden children, so a row's index picks the same
        // tile in each.
        tiles.push_back(child);
        spans.push_back(span && span->span() == DeckLayout::Half ? DeckPacking::TileSpan::half
                                                                 : DeckPacking::TileSpan::full);
    }
    // A width of 600 stands in until the deck has been given one.
    const double full = width() > 0 ? width() : 600;
    const double half = DeckPacking::halfWidth(full, spacing_);
    double top = 0;
    const auto rows = DeckPacking::rows(spans, columns_);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto& row = rows[r];
        // A half tile alone in its row keeps its half width when there are several columns; with
        // one column every single tile fills the row.
        const bool lone = row.indices.size() == 1 &&
                          (columns_ <= 1 || spans[row.indices[0]] == DeckPacking::TileSpan::full);
        const double tileWidth = lone ? full : half;
        double height = 0;
        for (int index : row.indices) {
            // Set before the implicit height is read, since wrapped text changes its height with
            // the width.
            tiles[index]->setWidth(tileWidth);
            height = std::max(height, tiles[index]->implicitHeight());
        }
        for (std::size_t position = 0; position < row.indices.size(); ++position) {
            QQuickItem* tile = tiles[row.indices[position]];
            tile->setPosition({double(position) * (half + spacing_), top});
            // Tiles in a row share the tallest height: with 80 and 120, both become 120.
            tile->setHeight(height);
        }
        // Spacing goes between rows only: heights 120 and 60 with spacing 8 give 188, with nothing
        // after the last row.
        top += height + (r + 1 < rows.size() ? spacing_ : 0);
    }
    setImplicitSize(full, top);
}

}  // namespace brimlatch
