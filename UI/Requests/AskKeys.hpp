// What the conversation page's keys answer on its docked card: allow and
// deny act on the ask the card shows (the one paged to, not the default
// one), and digit k chooses option k of a single single-choice question on
// screen. No key is taken while the card is armed or shows a receipt, as no
// button is pressed then either. Each returns whether it took the key, so
// that an untaken key may do something else.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

#include "UI/Requests/AskCardState.hpp"

namespace brimlatch::requests {

class AskKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(brimlatch::requests::AskCardState* card READ card WRITE setCard NOTIFY cardChanged)

  public:
    /// Digits past this are never taken: only four options are shown.
    static constexpr int lastDigit = 4;

    explicit AskKeys(QObject* parent = nullptr) : QObject(parent) {}

    AskCardState* card() const { return card_; }
    void setCard(AskCardState* card);

    /// Allows the shown permission request once.
    Q_INVOKABLE bool allow();
    /// Denies the shown ask.
    Q_INVOKABLE bool deny();
    /// Answers the shown single single-choice question with option `k`
    /// (from 1).
    Q_INVOKABLE bool option(int k);
    /// Whether digit `k` would be taken now.
    Q_INVOKABLE bool takesOption(int k) const;

  Q_SIGNALS:
    void cardChanged();

  private:
    /// The card shows an ask it may answer now.
    bool answerable() const;

    QPointer<AskCardState> card_;
};

}  // namespace brimlatch::requests
