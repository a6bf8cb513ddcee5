// The soft drop shadow under an agent mark: the mark's own shape in black,
// blurred and moved 0.6 points down; lighter and tighter on a lit tile. It
// is laid out larger than the mark so that the blur is not cut off.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QQuickPaintedItem>
#include <QString>

namespace brimlatch {

class AgentIconShadow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString brand READ brand WRITE setBrand NOTIFY changed)
    // The mark's side; the item is larger by `margin` on every edge.
    Q_PROPERTY(double markSize READ markSize WRITE setMarkSize NOTIFY changed)
    Q_PROPERTY(bool lit READ lit WRITE setLit NOTIFY changed)
    Q_PROPERTY(double margin READ margin CONSTANT)

  public:
    static constexpr double shadowMargin = 4;

    explicit AgentIconShadow(QQuickItem* parent = nullptr);

    QString brand() const { return brand_; }
    void setBrand(const QString& brand);
    double markSize() const { return markSize_; }
    void setMarkSize(double size);
    bool lit() const { return lit_; }
    double margin() const { return shadowMargin; }
    void setLit(bool lit);

    void paint(QPainter* painter) override;

  Q_SIGNALS:
    void changed();

  private:
    QString brand_;
    double markSize_ = 18;
    bool lit_ = false;
};

}  // namespace brimlatch
