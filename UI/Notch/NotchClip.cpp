/*
 * Builds the scene graph nodes that draw a layer's texture through a clip mesh shaped like the
 * notch outline. The setters and geometryChange run on the GUI thread, mark the mesh stale and ask
 * for a repaint. updatePaintNode then runs during the scene graph's sync, while the GUI thread is
 * blocked, so it can read the members and clear geometryDirty_ without a lock. The texture is set
 * again on each pass, but the mesh is rebuilt only when the outline or the item's size has
 * changed.
 */
#include "UI/Notch/NotchClip.hpp"

#include <QPainterPath>
#include <QQuickWindow>
#include <QSGClipNode>
#include <QSGGeometry>
#include <QSGImageNode>
#include <QSGTextureProvider>

#include "UI/Notch/NotchShape.hpp"

namespace brimlatch {
namespace {

/// The clip and the image of the layer it cuts, its only child.
class ClipNode : public QSGClipNode {
  public:
    // The geometry is a member and the node is not flagged as its owner, so it dies with the node
    // and is not deleted twice. The image goes with its parent, as scene graph children do by
    // default.
    explicit ClipNode(QSGImageNode* image)
        : geometry_(QSGGeometry::defaultAttributes_Point2D(), 0), image_(image) {
        geometry_.setDrawingMode(QSGGeometry::DrawTriangles);
        setGeometry(&geometry_);
        // Tells the renderer that the clip rectangle alone is not enough, otherwise the rounded
        // corners could be cut square.
        setIsRectangular(false);
        appendChildNode(image_);
    }
    QSGGeometry& polygon() { return geometry_; }
    QSGImageNode* image() const { return image_; }

  private:
    QSGGeometry geometry_;
    QSGImageNode* image_;
};

}  // namespace

NotchClip::NotchClip(QQuickItem* parent) : QQuickItem(parent) {
    // Without this flag Qt Quick would not call updatePaintNode.
    setFlag(ItemHasContents);
}

void NotchClip::setSource(QObject* source) {
    auto* item = qobject_cast<QQuickItem*>(source);
    if (item == source_) {
        return;
    }
    source_ = item;
    if (QSGTextureProvider* provider = this->provider()) {
        // The layer's texture is made and remade on the render thread.
        connect(provider, &QSGTextureProvider::textureChanged, this, &QQuickItem::update,
                Qt::QueuedConnection);
    }
    Q_EMIT shapeChanged();
    update();
}

void NotchClip::setShapeRect(const QRectF& rect) {
    if (rect != shapeRect_) {
        shapeRect_ = rect;
        changed();
    }
}

void NotchClip::setTopRadius(double radius) {
    if (radius != topRadius_) {
        topRadius_ = radius;
        changed();
    }
}

void NotchClip::setBottomRadius(double radius) {
    if (radius != bottomRadius_) {
        bottomRadius_ = radius;
        changed();
    }
}

void NotchClip::changed() {
    geometryDirty_ = true;
    Q_EMIT shapeChanged();
    update();
}

void NotchClip::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    geometryDirty_ = true;
    update();
}

QSGTextureProvider* NotchClip::provider() const {
    return source_ && source_->isTextureProvider() ? source_->textureProvider() : nullptr;
}

QPolygonF NotchClip::visiblePolygon() const {
    QPainterPath bounds;
    bounds.addRect(boundingRect());
    // An unset or empty rectangle falls back to the item's own bounds.
    const QRectF shape = shapeRect_.isValid() ? shapeRect_ : boundingRect();
    return NotchShape::path(shape, topRadius_, bottomRadius_).intersected(bounds).toFillPolygon();
}

QSGNode* NotchClip::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    QSGTextureProvider* provider = this->provider();
    QSGTexture* texture = provider ? provider->texture() : nullptr;
    if (!texture || width() <= 0 || height() <= 0) {
        delete old;
        return nullptr;
    }
    auto* node = static_cast<ClipNode*>(old);
    if (!node) {
        QSGImageNode* image = window()->createImageNode();
        // The texture belongs to the layer's provider, so the node must not delete it.
        image->setOwnsTexture(false);
        image->setFiltering(QSGTexture::Linear);
        node = new ClipNode(image);
        geometryDirty_ = true;
    }
    node->image()->setTexture(texture);
    node->image()->setRect(boundingRect());
    // The source rectangle is in texture pixels, while the target rectangle above is in item
    // coordinates.
    node->image()->setSourceRect(QRectF(QPointF(0, 0), texture->textureSize()));
    if (geometryDirty_) {
        geometryDirty_ = false;
        // Below the bar the outline is convex: a fan from its centre covers
        // it exactly.
        const QPolygonF polygon = visiblePolygon();
        // A closed polygon repeats its first point at the end. Five such points count as 4
        // corners, which give 4 triangles and 12 vertices.
        const int corners = polygon.size() > 1 && polygon.front() == polygon.back()
                                ? static_cast<int>(polygon.size()) - 1
                                : static_cast<int>(polygon.size());
        QSGGeometry& geometry = node->polygon();
        if (corners < 3) {
            geometry.allocate(0);
        } else {
            const QPointF centre = polygon.boundingRect().center();
            geometry.allocate(corners * 3);
            QSGGeometry::Point2D* v = geometry.vertexDataAsPoint2D();
            for (int i = 0; i < corners; ++i) {
                const QPointF& a = polygon[i];
                const QPointF& b = polygon[(i + 1) % corners];
                v[3 * i].set(float(centre.x()), float(centre.y()));
                v[3 * i + 1].set(float(a.x()), float(a.y()));
                v[3 * i + 2].set(float(b.x()), float(b.y()));
            }
        }
        node->setClipRect(polygon.boundingRect());
        // The geometry pointer stays the same, so the renderer has to be told that its vertices
        // changed.
        node->markDirty(QSGNode::DirtyGeometry);
    }
    return node;
}

}  // namespace brimlatch
