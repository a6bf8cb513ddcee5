// The product's mark: a blocky figure on a grid of 28 × 24 units, drawn into
// any rectangle in any colour, and the menu-bar image made from it.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QRectF>

#include <optional>
#include <vector>

class QPainter;

namespace brimlatch::latch {

class BrimlatchMark {
  public:
    /// The mark's filled rectangles for `rect` (y downwards, as Qt draws):
    /// the grid scaled to fit, centred, its edges on half points.
    static std::vector<QRectF> rects(const QRectF& rect);
    static void draw(QPainter& painter, const QRectF& rect, const QColor& colour);

    struct MenuBarImage {
        QImage image;
        /// A template image is a mask the menu bar tints for its appearance.
        bool isTemplate;
    };
    /// The mark `height` points tall (15 gives 18 × 15), at `pixelRatio`;
    /// black and a template without a colour, otherwise in that colour.
    static MenuBarImage menuBarImage(double height, std::optional<QColor> colour,
                                     double pixelRatio = 1);
};

/// The mark as a view.
class BrimlatchMarkItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(BrimlatchMark)

    Q_PROPERTY(QColor colour READ colour WRITE setColour NOTIFY colourChanged)

  public:
    explicit BrimlatchMarkItem(QQuickItem* parent = nullptr);

    QColor colour() const { return colour_; }
    void setColour(const QColor& colour);
    void paint(QPainter* painter) override;

  Q_SIGNALS:
    void colourChanged();

  private:
    QColor colour_ = Qt::white;
};

}  // namespace brimlatch::latch
