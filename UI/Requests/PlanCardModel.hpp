// The plan review card's rules: the approve control and its menu, the
// feedback that requests changes, the jump, and the order of the controls
// by the panel's width class. Every answer carries the request id the card
// was made for. While the card is armed (a request it shows has just
// replaced another) the approve control takes no press, so a plan is never
// approved by a press meant for the ask it replaced. Main actor only.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <optional>
#include <string>

#include "CardSession.hpp"
#include "UI/Latch/PanelWidthClass.hpp"

namespace brimlatch::requests {

class PlanCardModel : public brimlatch::requests::CardSession {
    Q_OBJECT
    QML_ELEMENT

    // The id of the request being answered (the card's shown ask); null or
    // undefined for none, when the session's own request is answered while
    // it waits on one.
    Q_PROPERTY(QVariant requestID READ requestID WRITE setRequestID NOTIFY requestIDChanged)
    // The plan of that request as the agent wrote it, or "".
    Q_PROPERTY(QString sessionPlan READ sessionPlan NOTIFY planChanged)
    Q_PROPERTY(bool isArmed READ isArmed WRITE setArmed NOTIFY isArmedChanged)
    Q_PROPERTY(bool isWritingFeedback READ isWritingFeedback NOTIFY isWritingFeedbackChanged)
    Q_PROPERTY(QString feedback READ feedback WRITE setFeedback NOTIFY feedbackChanged)
    // The approve menu's items in order: each a map of "title" and "mode".
    Q_PROPERTY(QVariantList menuItems READ menuItems NOTIFY sessionChanged)

  public:
    explicit PlanCardModel(QObject* parent = nullptr);

    QVariant requestID() const;
    void setRequestID(const QVariant& id);
    /// The request id an answer carries, read at the moment of the press:
    /// the given one, else the session's pending request while the session
    /// waits for permission or input.
    std::optional<std::string> currentRequestID() const;
    QString sessionPlan() const;
    bool isArmed() const { return armed_; }
    void setArmed(bool armed);
    bool isWritingFeedback() const { return writing_; }
    QString feedback() const { return feedback_; }
    void setFeedback(const QString& feedback);
    QVariantList menuItems() const;

    /// The controls of the button row in order: "requestChanges", "approve"
    /// and "jump" in a regular panel; approve first in a compact one.
    Q_INVOKABLE static QStringList controlOrder(brimlatch::latch::PanelWidthClass::Kind kind);

    /// Approves the plan; with a mode ("auto", "acceptEdits") the agent
    /// switches to it. Ignored while armed.
    Q_INVOKABLE void approve(const QString& mode = QString());
    /// Opens the feedback row.
    Q_INVOKABLE void requestChanges();
    /// Closes the feedback row and forgets the note.
    Q_INVOKABLE void cancelFeedback();
    /// Sends the trimmed note as the plan's denial and closes the row; a note
    /// of only white space sends nothing and leaves the row open.
    Q_INVOKABLE void send();
    Q_INVOKABLE void jump();

  Q_SIGNALS:
    void requestIDChanged();
    void planChanged();
    void isArmedChanged();
    void isWritingFeedbackChanged();
    void feedbackChanged();

  private:
    void setWriting(bool writing);

    std::optional<std::string> requestID_;
    bool armed_ = false;
    bool writing_ = false;
    QString feedback_;
};

}  // namespace brimlatch::requests
