// What a card offers when an agent's host application asks the user itself:
// the host's approval answered from the notch ("Allow", "Allow for this
// session", "Deny") beside "Open in <host>", only "Open in <host>" for any
// other prompt, or the held next-step box of a turn wrap-up. Also the
// handed-back content of a request the notch can no longer answer: what was
// asked and "Answer in <host>", or, for a session on another machine, the
// note that it is answered there.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <optional>

#include "UI/Requests/AskCardState.hpp"
#include "UI/Requests/ToolDetailModel.hpp"

namespace brimlatch::requests {

class HostPromptModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(brimlatch::requests::AskCardState* card READ card WRITE setCard NOTIFY changed)
    Q_PROPERTY(Mode mode READ mode NOTIFY changed)
    Q_PROPERTY(bool isNextStepHold READ isNextStepHold NOTIFY changed)
    // The shell command the host asks to run; empty for none. `commandDetail`
    // shows it as the tool-call detail does.
    Q_PROPERTY(QString command READ command NOTIFY changed)
    Q_PROPERTY(brimlatch::requests::ToolDetailModel* commandDetail READ commandDetail CONSTANT)
    // The approval's buttons in their order, each a map of kind ("allowMenu",
    // "allow", "allowForSession", "deny", "open"), label and primary.
    Q_PROPERTY(QVariantList buttons READ buttons NOTIFY changed)
    Q_PROPERTY(QString openLabel READ openLabel NOTIFY changed)
    // The allow control the decisions give: "allowMenu" (with "Allow for
    // this session" in its menu), "allow", "allowForSession" or "".
    Q_PROPERTY(QString allowControl READ allowControl NOTIFY changed)
    Q_PROPERTY(bool offersDeny READ offersDeny NOTIFY changed)
    // A narrow panel puts the allow control before "Deny".
    Q_PROPERTY(bool allowFirst READ allowFirst NOTIFY changed)
    // Dimmed and deaf to answers while a replacing ask is armed.
    Q_PROPERTY(bool isArmed READ isArmed NOTIFY changed)

    // The handed-back content of the shown status.
    Q_PROPERTY(bool isHandedBack READ isHandedBack NOTIFY changed)
    // What the handed-back permission asked: its tool call (the command, the
    // file, ...), as the tool-call detail shows it; empty without one.
    Q_PROPERTY(
        brimlatch::requests::ToolDetailModel* handedBackDetail READ handedBackDetail CONSTANT)
    Q_PROPERTY(bool isRemote READ isRemote NOTIFY changed)
    Q_PROPERTY(QString answerLabel READ answerLabel NOTIFY changed)
    Q_PROPERTY(QString machine READ machine NOTIFY changed)

  public:
    enum class Mode {
        /// The shown status is no host prompt.
        None,
        /// The held next-step box stands in for the prompt.
        NextStepHold,
        /// The first request carries an approval.
        Approval,
        /// Any other prompt: the host is opened.
        OpenInHost,
    };
    Q_ENUM(Mode)

    explicit HostPromptModel(QObject* parent = nullptr) : QObject(parent) {}

    AskCardState* card() const { return card_; }
    void setCard(AskCardState* card);

    Mode mode() const;
    bool isNextStepHold() const;
    QString command() const;
    ToolDetailModel* commandDetail() const { return commandDetail_; }
    QVariantList buttons() const;
    QString openLabel() const;
    QString allowControl() const;
    bool offersDeny() const;
    bool allowFirst() const { return card_ && card_->compactWidth(); }
    bool isArmed() const { return card_ && card_->isArmed(); }

    /// The permission (or question) on screen can no longer be answered in
    /// the notch and no answered request is shown; or the session, busy or
    /// resting, still mentions a quiet ask.
    bool isHandedBack() const { return handedBackStatus().has_value(); }
    /// The status whose request went back to the agent's own window.
    std::optional<SessionStatus> handedBackStatus() const;
    ToolDetailModel* handedBackDetail() const { return handedBackDetail_; }
    bool isRemote() const;
    /// "Answer in <host>" or "Answer on <machine>".
    QString answerLabel() const;
    QString machine() const;

    // Presses. Answers go to the dispatcher with the card's session; none is
    // taken while armed.
    Q_INVOKABLE void allow();
    Q_INVOKABLE void allowForSession();
    Q_INVOKABLE void deny();
    Q_INVOKABLE void openInHost();
    Q_INVOKABLE void answerInHost();

  Q_SIGNALS:
    void changed();

  private:
    /// The first request's approval of the shown host prompt.
    std::optional<HostApproval> approval() const;
    std::optional<HostPrompt> prompt() const;
    /// Shows what the card now asks in the two details.
    void showDetails();

    QPointer<AskCardState> card_;
    QMetaObject::Connection cardChanged_;
    ToolDetailModel* commandDetail_ = new ToolDetailModel(this);
    ToolDetailModel* handedBackDetail_ = new ToolDetailModel(this);
};

}  // namespace brimlatch::requests
