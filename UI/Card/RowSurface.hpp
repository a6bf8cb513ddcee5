// The rounded background of a session row: the tile colour, a faint white
// wash while hovered, and an edge in the state's colour for the states that
// want the user (and a fresh finish).
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QQuickPaintedItem>

namespace brimlatch {

class RowSurface : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(int rowState READ rowState WRITE setRowState NOTIFY changed)
    Q_PROPERTY(bool isHovering READ isHovering WRITE setHovering NOTIFY changed)

  public:
    static constexpr double radius = 18;

    explicit RowSurface(QQuickItem* parent = nullptr);

    int rowState() const { return rowState_; }
    void setRowState(int state);
    bool isHovering() const { return hovering_; }
    void setHovering(bool hovering);

    void paint(QPainter* painter) override;

  Q_SIGNALS:
    void changed();

  private:
    int rowState_ = 6;
    bool hovering_ = false;
};

}  // namespace brimlatch
