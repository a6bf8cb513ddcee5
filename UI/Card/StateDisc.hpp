// The done and failed discs: a filled circle with a check or a cross. On a
// lit tile the disc takes the tile's ink and its mark the tile's fill.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QQuickPaintedItem>

namespace brimlatch {

class StateDisc : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

  public:
    enum class Kind { Done, Failed };
    Q_ENUM(Kind)

  private:
    Q_PROPERTY(Kind kind READ kind WRITE setKind NOTIFY kindChanged)

  public:
    explicit StateDisc(QQuickItem* parent = nullptr);

    Kind kind() const { return kind_; }
    void setKind(Kind kind);

    void paint(QPainter* painter) override;

  Q_SIGNALS:
    void kindChanged();

  protected:
    void componentComplete() override;

  private:
    Kind kind_ = Kind::Done;
};

}  // namespace brimlatch
