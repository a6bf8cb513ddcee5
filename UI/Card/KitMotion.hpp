// A painted item of the kit whose motion animates only its transform or
// opacity. It moves only when its caller allows it (`animated`), Reduce
// Motion is off, the panel it lies in (if any) is expanded and on screen, and
// it can be seen: shown itself, in a shown window that is on screen.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QQuickPaintedItem>

namespace brimlatch {

class KitMotion : public QQuickPaintedItem {
    Q_OBJECT
    QML_ANONYMOUS

    Q_PROPERTY(bool animated READ animated WRITE setAnimated NOTIFY animatedChanged)
    Q_PROPERTY(bool moving READ moving NOTIFY movingChanged)

  public:
    explicit KitMotion(QQuickItem* parent = nullptr);

    bool animated() const { return animated_; }
    void setAnimated(bool animated);
    bool moving() const { return moving_; }

  Q_SIGNALS:
    void animatedChanged();
    void movingChanged();

  protected:
    /// Starts or stops the motion.
    virtual void move(bool moving) = 0;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void componentComplete() override;

  private Q_SLOTS:
    void updateMoving();

  private:
    void followEnvironment();
    void followWindow();
    bool allowed() const;

    bool animated_ = true;
    bool moving_ = false;
    QMetaObject::Connection presence_;
    QMetaObject::Connection windowShown_;
    QMetaObject::Connection windowOnScreen_;
};

}  // namespace brimlatch
