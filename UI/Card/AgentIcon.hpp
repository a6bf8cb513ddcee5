// An agent's brand mark: the brand's single-colour image in its tint (or in
// a given tone), stretched to its square. An unknown brand, or a brand whose
// image is missing, shows the unknown mark.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QQuickPaintedItem>
#include <QString>

#include <optional>

#include "Core/Agents/AgentKind.hpp"

namespace brimlatch {

class AgentIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    // The brand's raw name ("claude"); anything else is an unknown agent.
    Q_PROPERTY(QString brand READ brand WRITE setBrand NOTIFY brandChanged)
    // Replaces the brand's tint; a clear tone leaves the tint.
    Q_PROPERTY(QColor tone READ tone WRITE setTone NOTIFY toneChanged)

  public:
    explicit AgentIcon(QQuickItem* parent = nullptr);

    QString brand() const { return brand_; }
    void setBrand(const QString& brand);
    QColor tone() const { return tone_; }
    void setTone(const QColor& tone);

    void paint(QPainter* painter) override;

    /// Draws the brand's mark into `box`, in `tone` or the brand's tint.
    static void draw(QPainter& painter, const QRectF& box, const std::optional<AgentBrand>& brand,
                     const std::optional<QColor>& tone = std::nullopt);
    /// The mark's picture alone, `pixels` square, in `colour`.
    static QImage image(const std::optional<AgentBrand>& brand, int pixels, const QColor& colour);

  Q_SIGNALS:
    void brandChanged();
    void toneChanged();

  private:
    QString brand_;
    QColor tone_ = Qt::transparent;
};

}  // namespace brimlatch
