// The two buttons at the end of a card's answer row when two or more
// permission requests can be answered together: "Deny all <n>" answers them
// at once; "Allow all <n>" first covers exactly those requests with a
// confirmation list, and only its confirm answers the ones still live.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include "UI/Requests/AskCardState.hpp"

namespace brimlatch::requests {

class BulkAnswersModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(brimlatch::requests::AskCardState* card READ card WRITE setCard NOTIFY changed)
    // Two or more requests can be answered together: the row ends with the
    // bulk place (a spacer and the buttons).
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    // The session's agent answers from the notch: the buttons stand in that
    // place.
    Q_PROPERTY(bool hasButtons READ hasButtons NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QString allowLabel READ allowLabel NOTIFY changed)
    Q_PROPERTY(QString denyLabel READ denyLabel NOTIFY changed)
    // The compact flow puts the allow button first; the regular row deny.
    Q_PROPERTY(bool allowFirst READ allowFirst NOTIFY changed)
    // The ids the confirmation list covers now, in its order.
    Q_PROPERTY(QStringList covered READ covered NOTIFY changed)

  public:
    explicit BulkAnswersModel(QObject* parent = nullptr) : QObject(parent) {}

    AskCardState* card() const { return card_; }
    void setCard(AskCardState* card);

    /// The session's requests that can be answered together.
    std::vector<PendingAsk> asks() const;
    bool shown() const { return asks().size() >= 2; }
    bool hasButtons() const;
    int count() const { return static_cast<int>(asks().size()); }
    QString allowLabel() const { return QStringLiteral("Allow all %1").arg(count()); }
    QString denyLabel() const { return QStringLiteral("Deny all %1").arg(count()); }
    bool allowFirst() const { return card_ && card_->compactWidth(); }
    QStringList covered() const;

    /// Covers the requests of the moment with the confirmation list;
    /// sends nothing.
    Q_INVOKABLE void allowAll();
    /// Denies the requests of the moment in one bulk answer.
    Q_INVOKABLE void denyAll();
    /// Allows once every covered request that is still live.
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();

  Q_SIGNALS:
    void changed();

  private:
    /// A press the card takes now: buttons shown, not armed, no receipt.
    bool pressable() const;

    QPointer<AskCardState> card_;
    QMetaObject::Connection cardChanged_;
};

}  // namespace brimlatch::requests
