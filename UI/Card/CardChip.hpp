// Tells a card's chips which card they belong to and which of its chips is
// open. The card sets its id on its root item; every item below reads it, and
// the open chip follows the card's record in the shared chip coordinator:
//     Item { CardChip.card: session.id
//            ContextIndicator { ... } }   // reads CardChip.contextOpen
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

#include "UI/Card/HeaderChips.hpp"

class QQuickItem;

namespace brimlatch::card {

class CardChip : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("CardChip is only available as an attached property")
    QML_ATTACHED(brimlatch::card::CardChip)

    // Set: the card's id for this subtree; reset: inherit. Read: "" when no
    // card is known.
    Q_PROPERTY(QString card READ card WRITE setCard RESET resetCard NOTIFY cardChanged)
    Q_PROPERTY(int open READ open NOTIFY openChanged)
    Q_PROPERTY(bool cacheOpen READ cacheOpen NOTIFY openChanged)
    Q_PROPERTY(bool contextOpen READ contextOpen NOTIFY openChanged)
    // The card's record (null without a card), for the motion of a change.
    Q_PROPERTY(brimlatch::card::HeaderChipCard* record READ record NOTIFY cardChanged)

  public:
    explicit CardChip(QObject* item);
    static CardChip* qmlAttachedProperties(QObject* object);

    QString card() const { return effective_; }
    void setCard(const QString& card);
    void resetCard();
    int open() const { return record_ ? record_->openValue() : -1; }
    bool cacheOpen() const { return record_ && record_->cacheOpen(); }
    bool contextOpen() const { return record_ && record_->contextOpen(); }
    HeaderChipCard* record() const { return record_; }

  Q_SIGNALS:
    void cardChanged();
    void openChanged();

  private:
    void attachToParent();
    CardChip* parentChip() const;
    void refresh();
    static void refreshBelow(QQuickItem* item);

    QPointer<QQuickItem> item_;
    std::optional<QString> local_;
    QString effective_;
    QPointer<HeaderChipCard> record_;
    QMetaObject::Connection followed_;
};

}  // namespace brimlatch::card
