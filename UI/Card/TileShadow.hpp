// The shadow around a smoked tile: a rounded rectangle's blur moved 8 points
// down, shown only outside the tile. Laid out 40 points larger than the tile
// on every edge; the picture is made once per size and its strength is the
// item's opacity, so a change of look repaints nothing here.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QImage>
#include <QQuickPaintedItem>

namespace brimlatch {

class TileShadow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

  public:
    static constexpr double outset = 40;
    static constexpr double radius = 18;

    explicit TileShadow(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;

  private:
    QImage cached_;
    QSizeF cachedFor_;
};

}  // namespace brimlatch
