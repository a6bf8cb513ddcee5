// The ask side of a session card read from the card's own model: the
// request controls built over `AskCardState` (pager, bulk answers, host
// prompt controls, question form, dock line, keys) see the card's shown
// ask, receipt, arming and cover, and their pages and covers are the
// card's. Main actor only.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QPointer>

#include "UI/Card/SessionCardModel.hpp"
#include "UI/Requests/AskCardState.hpp"

namespace brimlatch::card {

class CardAskState : public requests::AskCardState {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(
        brimlatch::card::SessionCardModel* model READ model WRITE setModel NOTIFY modelChanged)
    // The colour of the status on screen, for the cluster's dots.
    Q_PROPERTY(QColor shownDotColour READ shownDotColour NOTIFY changed)

  public:
    explicit CardAskState(QObject* parent = nullptr) : AskCardState(parent) {}

    SessionCardModel* model() const { return model_; }
    void setModel(SessionCardModel* model);
    QColor shownDotColour() const;

    const Session* session() const override;
    std::optional<AnswerReceipt> receipt() const override;
    std::optional<PendingAsk> shownAsk() const override;
    bool showsAnsweredRequest() const override;
    std::string askKey() const override;
    bool isArmed() const override;
    std::optional<std::vector<PendingAsk>> coveredAsks() const override;
    std::optional<PendingAsk> currentAsk() const override;
    SessionStatus shownStatus() const override;
    std::optional<std::string> currentRequestID() const override;
    bool notchCanStillAnswer() const override;
    std::optional<std::string> pagedAskID() const override;
    bool docked() const override;
    bool compactWidth() const override;
    void pageTo(const std::string& askID) override;
    void setCoverIDs(std::optional<std::vector<std::string>> ids) override;
    void markReadAndJump(std::string_view reason) override;

  Q_SIGNALS:
    void modelChanged();

  private:
    QPointer<SessionCardModel> model_;
    std::vector<QMetaObject::Connection> connections_;
};

}  // namespace brimlatch::card
