// The still part of a state glyph, painted for a row state in a square:
// the diamond with its exclamation mark, the question bubble, the failure
// triangle, the filled or outlined check, the idle circle. (A working glyph
// is a working ring instead.)
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QQuickPaintedItem>

namespace brimlatch {

class GlyphMark : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(int rowState READ rowState WRITE setRowState NOTIFY rowStateChanged)

  public:
    /// The colour of marks punched into filled glyphs.
    static QColor cutOut();
    /// The outline check of a read finish.
    static QColor readMark();

    explicit GlyphMark(QQuickItem* parent = nullptr);

    int rowState() const { return rowState_; }
    void setRowState(int state);

    void paint(QPainter* painter) override;

  Q_SIGNALS:
    void rowStateChanged();

  private:
    int rowState_ = 6;
};

}  // namespace brimlatch
