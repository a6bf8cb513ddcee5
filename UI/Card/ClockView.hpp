// The running clock's face: how long a turn has been working ("4:07"), painted as one
// line of white text only when that text changes. Every running clock is
// ticked by the one shared ticker; a clock that is not ticking (its panel
// closed or off screen) keeps its last text and is redrawn at once when it
// runs again. Its width is that of "88:88:88", so the layout never moves.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QFont>
#include <QQuickPaintedItem>
#include <QString>

#include "UI/Card/ClockTicker.hpp"

namespace brimlatch {

class ClockView : public QQuickPaintedItem, private ClockTicker::Clock {
    Q_OBJECT
    QML_ELEMENT

    // Seconds since 1970 the clock counts from.
    Q_PROPERTY(double since READ since WRITE setSince NOTIFY sinceChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(bool ticking READ ticking WRITE setTicking NOTIFY tickingChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)

  public:
    /// The widest text a clock shows, which fixes its width.
    static constexpr const char* widest = "88:88:88";

    explicit ClockView(QQuickItem* parent = nullptr);
    ~ClockView() override;

    double since() const { return since_; }
    void setSince(double since);
    QFont font() const { return font_; }
    void setFont(const QFont& font);
    bool ticking() const { return ticking_; }
    void setTicking(bool ticking);
    QString text() const { return shown_; }

    void paint(QPainter* painter) override;

  Q_SIGNALS:
    void sinceChanged();
    void fontChanged();
    void tickingChanged();
    void textChanged();

  protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void componentComplete() override;

  private:
    void tick(ClockTicker::WallTime now) override;
    /// Joins or leaves the ticker and shows the current text; `changed`
    /// forgets the shown text so that it is drawn again.
    void configure(bool changed);

    double since_ = 0;
    QFont font_;
    bool ticking_ = true;
    bool registered_ = false;
    QString shown_;
};

}  // namespace brimlatch
