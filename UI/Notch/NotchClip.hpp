// Draws what the notch column holds cut to the column's outline: the content
// is rendered into a layer (its `source`, given by `layer.effect`), and the
// layer is drawn only inside the outline, so that what lies past the rounded
// corners (a page's square corners) is not drawn at all and the desktop
// shows through there.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QPolygonF>
#include <QQuickItem>
#include <QRectF>

class QSGTextureProvider;

namespace brimlatch {

class NotchClip : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

    // The layer of the content, as `layer.effect` hands it over.
    Q_PROPERTY(QObject* source READ source WRITE setSource NOTIFY shapeChanged)
    // The whole outline's rectangle in this item's coordinates (the column,
    // of which this item may cover only a part).
    Q_PROPERTY(QRectF shapeRect READ shapeRect WRITE setShapeRect NOTIFY shapeChanged)
    Q_PROPERTY(double topRadius READ topRadius WRITE setTopRadius NOTIFY shapeChanged)
    Q_PROPERTY(double bottomRadius READ bottomRadius WRITE setBottomRadius NOTIFY shapeChanged)

  public:
    explicit NotchClip(QQuickItem* parent = nullptr);

    QObject* source() const { return source_; }
    void setSource(QObject* source);
    QRectF shapeRect() const { return shapeRect_; }
    void setShapeRect(const QRectF& rect);
    double topRadius() const { return topRadius_; }
    void setTopRadius(double radius);
    double bottomRadius() const { return bottomRadius_; }
    void setBottomRadius(double radius);

    /// What of this item is drawn: the outline within its bounds, as a
    /// polygon fine enough that its corners look round.
    QPolygonF visiblePolygon() const;

  Q_SIGNALS:
    void shapeChanged();

  protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

  private:
    QSGTextureProvider* provider() const;
    void changed();

    QPointer<QQuickItem> source_;
    QRectF shapeRect_;
    double topRadius_ = 12;
    double bottomRadius_ = 30;
    bool geometryDirty_ = true;
};

}  // namespace brimlatch
