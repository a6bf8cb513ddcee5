// A flow layout: items left to right at their ideal sizes, a new line when
// the next would pass the available width, each centred vertically in its
// line. An item wider than the whole width is narrowed to it on a line of its
// own. Reports the widest line and the stacked lines' height as its implicit
// size; with no width of its own everything goes on one line.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QQuickItem>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <vector>

namespace brimlatch::latch {

class ChipFlowLayout : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)
    Q_PROPERTY(double lineSpacing READ lineSpacing WRITE setLineSpacing NOTIFY spacingChanged)
    // A label for the region; not used in layout.
    Q_PROPERTY(QString probe MEMBER probe_ NOTIFY probeChanged)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY laidOut)

  public:
    struct Placement {
        std::vector<QRectF> frames;
        QSizeF size;
        int lines = 0;
    };

    /// Places items of the given ideal sizes in `available` width (infinity
    /// for none). `heightAt` gives an item's height once narrowed to a width.
    static Placement place(const std::vector<QSizeF>& ideal, double available, double spacing,
                           double lineSpacing,
                           const std::function<double(size_t, double)>& heightAt = {});

    explicit ChipFlowLayout(QQuickItem* parent = nullptr);
    /// Cuts the children's connections first: the item's own teardown
    /// changes their visibility after this layout is gone.
    ~ChipFlowLayout() override;

    double spacing() const { return spacing_; }
    void setSpacing(double spacing);
    double lineSpacing() const { return lineSpacing_; }
    void setLineSpacing(double spacing);
    int lineCount() const { return lineCount_; }

  Q_SIGNALS:
    void spacingChanged();
    void probeChanged();
    void laidOut();

  protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void componentComplete() override;

  private:
    void scheduleLayout();
    void layout();

    double spacing_ = 8;
    double lineSpacing_ = 8;
    QString probe_;
    int lineCount_ = 0;
    bool scheduled_ = false;
    bool laying_ = false;
};

}  // namespace brimlatch::latch
