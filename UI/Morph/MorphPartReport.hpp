// Wraps one part of a card or of the conversation page's header (its title,
// agent mark or state view) that travels in the card-to-page morph: it
// records the part's frame in the sheet's space in the panel's presence, and
// hides the part while its own copy is in flight. It takes the ideal size of
// its first child; the opacity is its own, so a wrapped part keeps any
// opacity of its own.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <memory>
#include <vector>

#include "UI/Latch/PanelPresence.hpp"

namespace brimlatch::latch {

class LatchEnvironment;
class SheetSpaceFrame;

class MorphPartReport : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(brimlatch::latch::PanelPresence::MorphPart part READ part WRITE setPart NOTIFY
                   reportChanged)
    Q_PROPERTY(Owner owner READ owner WRITE setOwner NOTIFY reportChanged)
    // The session of the card, for the owner Card.
    Q_PROPERTY(QString cardID READ cardID WRITE setCardID NOTIFY reportChanged)

  public:
    enum class Owner { None, Card, Page };
    Q_ENUM(Owner)

    explicit MorphPartReport(QQuickItem* parent = nullptr);
    ~MorphPartReport() override;

    PanelPresence::MorphPart part() const { return part_; }
    void setPart(PanelPresence::MorphPart part);
    Owner owner() const { return owner_; }
    void setOwner(Owner owner);
    QString cardID() const { return cardID_; }
    void setCardID(const QString& id);

    /// The opacity the part is drawn with while `travellingCard` is the
    /// travelling card and `headerTravelling` tells whether the header's
    /// parts fly.
    static double partOpacity(Owner owner, const QString& cardID, const QString& travellingCard,
                              bool headerTravelling);

  Q_SIGNALS:
    void reportChanged();

  protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

  private:
    void record(const QRectF& frame);
    void followChild();
    void applyOpacity();

    PanelPresence::MorphPart part_ = PanelPresence::MorphPart::Title;
    Owner owner_ = Owner::None;
    QString cardID_;
    LatchEnvironment* environment_ = nullptr;
    std::unique_ptr<SheetSpaceFrame> frame_;
    QPointer<QQuickItem> child_;
    std::vector<QMetaObject::Connection> childConnections_;
};

/// Records the frame of the item it sits in (a session card) as that card's
/// frame in the panel's presence, in the sheet's space.
class CardFrameReport : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString cardID READ cardID WRITE setCardID NOTIFY cardIDChanged)

  public:
    explicit CardFrameReport(QQuickItem* parent = nullptr);
    ~CardFrameReport() override;

    QString cardID() const { return cardID_; }
    void setCardID(const QString& id);

  Q_SIGNALS:
    void cardIDChanged();

  protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

  private:
    void follow();

    QString cardID_;
    std::unique_ptr<SheetSpaceFrame> frame_;
};

}  // namespace brimlatch::latch
