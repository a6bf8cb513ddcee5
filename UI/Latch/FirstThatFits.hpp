// Shows the first of its children whose ideal width fits the width it is
// given, and hides the others: a row offered in a wide and a narrow variant
// shows the wide one while it fits. When none fits the last one shows. The
// chosen child takes the whole width; the item is as tall as that child.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QMetaObject>
#include <QQuickItem>

#include <vector>

namespace brimlatch::latch {

class FirstThatFits : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

    // The index among the children of the one shown; -1 without children.
    Q_PROPERTY(int chosen READ chosen NOTIFY chosenChanged)

  public:
    /// The index of the first ideal width at most `offered`, else the last.
    static int choose(const std::vector<double>& idealWidths, double offered);

    explicit FirstThatFits(QQuickItem* parent = nullptr);

    int chosen() const { return chosen_; }

  Q_SIGNALS:
    void chosenChanged();

  protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& next, const QRectF& previous) override;

  private:
    void follow(QQuickItem* child);
    /// Chooses and places at once: the choice is part of the layout pass
    /// that asked for it, never a frame later.
    void relayout();

    int chosen_ = -1;
    bool laying_ = false;
    std::vector<QMetaObject::Connection> connections_;
};

}  // namespace brimlatch::latch
