// What every card of one panel reads besides its own session id: the
// session store and the answer receipts. The panel's model owns one and hands
// it to each card it lays out; a card without a source shows nothing.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include <memory>

namespace brimlatch {

class AnswerFeedback;
class SessionStore;

namespace card {

class SessionCardSource : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a panel's model makes the source of its cards")

  public:
    explicit SessionCardSource(QObject* parent = nullptr) : QObject(parent) {}

    /// The store the cards read; null for none. The store outlives the cards
    /// of the panel that set it (the panel's model is torn down first).
    SessionStore* store() const { return store_; }
    void setStore(SessionStore* store);
    /// The receipts: the ones set here, else those the answer dispatcher was
    /// given at start-up.
    std::shared_ptr<AnswerFeedback> feedback() const;
    void setFeedback(std::shared_ptr<AnswerFeedback> feedback);

  Q_SIGNALS:
    /// The store or the receipts were replaced: every card reads again.
    void replaced();

  private:
    SessionStore* store_ = nullptr;
    std::shared_ptr<AnswerFeedback> feedback_;
};

}  // namespace card
}  // namespace brimlatch
