// The shape a card grows along into its conversation page: the card's
// rectangle stretching to this item's bounds, its corners squaring off. It
// fills and strokes that rounded rectangle; it also tells the rectangle and
// radius, because Qt Quick clips only to rectangles: the page's clip takes
// the shape's rectangle, and the surface under it is this shape filled, so
// the rounded corners come from the drawing rather than from the clip.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QRectF>

namespace brimlatch::latch {

class MorphShape : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    // The card's frame in this item's coordinates; 0 = the card, 1 = the bounds.
    Q_PROPERTY(QRectF card READ card WRITE setCard NOTIFY shapeChanged)
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY shapeChanged)
    // Transparent for none.
    Q_PROPERTY(QColor fill READ fill WRITE setFill NOTIFY paintChanged)
    Q_PROPERTY(QColor stroke READ stroke WRITE setStroke NOTIFY paintChanged)
    Q_PROPERTY(double strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY paintChanged)
    Q_PROPERTY(QRectF shapeRect READ shapeRect NOTIFY shapeChanged)
    Q_PROPERTY(double radius READ radius NOTIFY shapeChanged)

  public:
    explicit MorphShape(QQuickItem* parent = nullptr);

    QRectF card() const { return card_; }
    void setCard(const QRectF& card);
    double progress() const { return progress_; }
    void setProgress(double progress);
    QColor fill() const { return fill_; }
    void setFill(const QColor& fill);
    QColor stroke() const { return stroke_; }
    void setStroke(const QColor& stroke);
    double strokeWidth() const { return strokeWidth_; }
    void setStrokeWidth(double width);

    QRectF shapeRect() const;
    double radius() const;
    /// The rounded rectangle at the progress, in `bounds`.
    static QPainterPath path(const QRectF& card, const QRectF& bounds, double progress);

    void paint(QPainter* painter) override;

  Q_SIGNALS:
    void shapeChanged();
    void paintChanged();

  protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

  private:
    QRectF card_;
    double progress_ = 0;
    QColor fill_ = Qt::transparent;
    QColor stroke_ = Qt::transparent;
    double strokeWidth_ = 1;
};

}  // namespace brimlatch::latch
