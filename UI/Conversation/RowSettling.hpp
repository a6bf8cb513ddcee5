// Lays out a freshly made row at once. Columns, rows and layouts place their
// children, and so learn their own height, only when the window next polishes;
// a list that places such a row by the height it has when made puts it, and
// every row after it, in the wrong place, and may drop it for lying outside
// the area it builds, then make it again, at its first height, for ever.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

class QQuickItem;

namespace brimlatch::conversation {

class RowSettling : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    /// Places the children of every positioner and layout in `row`, the
    /// innermost first, so that `row`'s implicit height is its final one.
    Q_INVOKABLE static void settle(QQuickItem* row);
};

}  // namespace brimlatch::conversation
