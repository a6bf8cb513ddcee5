// The deck: its child tiles in rows of one full-width tile or two half-width
// tiles, each row as tall as its tallest tile. A tile declares its span with
// the attached `DeckLayout.span` (DeckLayout.Full by default, or
// DeckLayout.Half).
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QQuickItem>

namespace brimlatch {

class DeckSpan : public QObject {
    Q_OBJECT
    QML_ANONYMOUS

    // DeckLayout.Full or DeckLayout.Half.
    Q_PROPERTY(int span READ span WRITE setSpan NOTIFY spanChanged)

  public:
    using QObject::QObject;

    int span() const { return span_; }
    void setSpan(int span);

  Q_SIGNALS:
    void spanChanged();

  private:
    int span_ = 0;
};

class DeckLayout : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(brimlatch::DeckSpan)

    Q_PROPERTY(int columns READ columns WRITE setColumns NOTIFY columnsChanged)
    Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)

  public:
    enum Span { Full, Half };
    Q_ENUM(Span)

    explicit DeckLayout(QQuickItem* parent = nullptr);

    static DeckSpan* qmlAttachedProperties(QObject* object);

    int columns() const { return columns_; }
    void setColumns(int columns);
    double spacing() const { return spacing_; }
    void setSpacing(double spacing);
    /// Lays the tiles out again in their current order: a Repeater that
    /// moves its delegates restacks them without telling their parent.
    Q_INVOKABLE void relayout() { polish(); }

  Q_SIGNALS:
    void columnsChanged();
    void spacingChanged();

  protected:
    void updatePolish() override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

  private:
    void follow(QQuickItem* child);

    int columns_ = 2;
    double spacing_ = 8;
};

}  // namespace brimlatch
