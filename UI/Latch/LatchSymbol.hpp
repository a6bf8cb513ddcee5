// A symbol of our set drawn by name in one colour, `size` points square.
// An unknown name draws nothing (and is logged once).
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QQuickPaintedItem>
#include <QString>

namespace brimlatch::latch {

class LatchSymbol : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(double size READ size WRITE setSize NOTIFY sizeChanged)
    // The set is drawn at one stroke weight; the weight is kept for callers
    // that name it and for a later set with more weights.
    Q_PROPERTY(int weight MEMBER weight_ NOTIFY weightChanged)
    Q_PROPERTY(QColor colour READ colour WRITE setColour NOTIFY colourChanged)
    Q_PROPERTY(bool known READ known NOTIFY nameChanged)

  public:
    explicit LatchSymbol(QQuickItem* parent = nullptr);

    QString name() const { return name_; }
    void setName(const QString& name);
    double size() const { return size_; }
    void setSize(double size);
    QColor colour() const { return colour_; }
    void setColour(const QColor& colour);
    bool known() const { return resource_.has_value(); }

    void paint(QPainter* painter) override;

  Q_SIGNALS:
    void nameChanged();
    void sizeChanged();
    void weightChanged();
    void colourChanged();

  private:
    QString name_;
    std::optional<QString> resource_;
    double size_ = 12;
    int weight_ = 600;
    QColor colour_ = Qt::white;
};

}  // namespace brimlatch::latch
