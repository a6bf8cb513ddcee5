// A tile's surface in the solid or smoked rendition: base, smoke, sheen, top
// rim, hover wash and edge, painted together from one look whenever the
// fill, hover, rim, finish or size change (the fill, hover and rim animate
// through the view's behaviours). The shadow is a separate item.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QQuickPaintedItem>

namespace brimlatch {

class TileSurfaceLayers : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QColor fill READ fill WRITE setFill NOTIFY changed)
    Q_PROPERTY(double hover READ hover WRITE setHover NOTIFY changed)
    Q_PROPERTY(double rim READ rim WRITE setRim NOTIFY changed)
    Q_PROPERTY(bool smoked READ smoked WRITE setSmoked NOTIFY changed)
    Q_PROPERTY(bool isDim READ isDim WRITE setDim NOTIFY changed)
    // The shadow's opacity for this look, for the shadow item to follow.
    Q_PROPERTY(double shadowOpacity READ shadowOpacity NOTIFY changed)

  public:
    static constexpr double radius = 18;

    explicit TileSurfaceLayers(QQuickItem* parent = nullptr);

    QColor fill() const { return fill_; }
    void setFill(const QColor& fill);
    double hover() const { return hover_; }
    void setHover(double hover);
    double rim() const { return rim_; }
    void setRim(double rim);
    bool smoked() const { return smoked_; }
    void setSmoked(bool smoked);
    bool isDim() const { return dim_; }
    void setDim(bool dim);
    double shadowOpacity() const;

    void paint(QPainter* painter) override;

  Q_SIGNALS:
    void changed();

  private:
    template <typename T>
    void assign(T& field, const T& value);

    QColor fill_ = Qt::transparent;
    double hover_ = 0;
    double rim_ = 1;
    bool smoked_ = false;
    bool dim_ = false;
};

}  // namespace brimlatch
