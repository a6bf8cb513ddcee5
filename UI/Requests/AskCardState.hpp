// The ask side of one session's card: which pending ask it shows, whether an
// answered request is still on screen under its receipt, the arming of an ask
// that replaced another, the asks a bulk allow covers, and the page the user
// chose. The request controls (pager, bulk answers, host prompt controls,
// question form, dock line, keys) read it and write its page and cover; it
// follows the store and the receipts and says `changed` on every change.
// On its own it keeps that state itself; a card that keeps it already backs
// it by overriding the members below and saying `changed` for it.
// Main actor only.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Actions/Answers/AnswerReceipt.hpp"
#include "Core/Coding/UUID.hpp"
#include "Core/Runtime/Signal.hpp"
#include "Core/Runtime/TimerHandle.hpp"
#include "Core/Runtime/WeakSelf.hpp"
#include "Core/Session/Session.hpp"

namespace brimlatch {
class AnswerFeedback;
class SessionStore;
}  // namespace brimlatch

namespace brimlatch::requests {

class AskCardState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString sessionID READ sessionIDValue WRITE setSessionIDValue NOTIFY changed)
    // The card stands in the conversation page's dock (else in the list).
    Q_PROPERTY(bool docked READ docked WRITE setDocked NOTIFY changed)
    // The panel's compact width class (else regular).
    Q_PROPERTY(bool compactWidth READ compactWidth WRITE setCompactWidth NOTIFY changed)
    Q_PROPERTY(QString askKey READ askKeyValue NOTIFY changed)
    Q_PROPERTY(bool isArmed READ isArmed NOTIFY changed)
    Q_PROPERTY(bool hasReceipt READ hasReceipt NOTIFY changed)
    Q_PROPERTY(bool showsAnsweredRequest READ showsAnsweredRequest NOTIFY changed)
    Q_PROPERTY(QString pagedAskID READ pagedAskIDValue NOTIFY changed)

  public:
    /// How long an ask that replaced another on screen ignores presses.
    static constexpr std::chrono::milliseconds armSpan{640};
    /// The literal key of a card that shows no ask.
    static constexpr const char* statusKey = "status";

    explicit AskCardState(QObject* parent = nullptr);
    ~AskCardState() override;

    /// Where the sessions and the receipts come from; until attached the
    /// card shows nothing.
    void attach(std::shared_ptr<SessionStore> store, std::shared_ptr<AnswerFeedback> feedback);
    /// Takes the card to a person's session elsewhere; the jump controller
    /// unless replaced.
    void setJump(std::function<void(const Session&)> jump);

    const std::string& sessionID() const { return sessionID_; }
    void setSessionID(const std::string& id);
    QString sessionIDValue() const { return QString::fromStdString(sessionID_); }
    void setSessionIDValue(const QString& id) { setSessionID(id.toStdString()); }
    virtual bool docked() const { return docked_; }
    void setDocked(bool docked);
    virtual bool compactWidth() const { return compactWidth_; }
    void setCompactWidth(bool compact);

    SessionStore* store() const { return store_.get(); }
    /// The store's session, or null.
    virtual const Session* session() const;
    virtual std::optional<AnswerReceipt> receipt() const;
    bool hasReceipt() const { return receipt().has_value(); }

    // The card's derived members.

    /// The paged-to pending ask while it is pending, else the default ask;
    /// only while the session asks for permission or input.
    virtual std::optional<PendingAsk> shownAsk() const;
    /// A receipt about an ask is on screen.
    virtual bool showsAnsweredRequest() const;
    /// The answered ask's id under its receipt, else the shown ask's, else
    /// "status".
    virtual std::string askKey() const;
    QString askKeyValue() const { return QString::fromStdString(askKey()); }
    /// No receipt, and the ask on screen is the one being armed.
    virtual bool isArmed() const;
    /// The live pending asks a bulk allow covers, in cover order; none when
    /// nothing is covered or none of them is live any more.
    virtual std::optional<std::vector<PendingAsk>> coveredAsks() const;

    // Terms of the request controls.

    /// The receipt's ask, else the shown ask.
    virtual std::optional<PendingAsk> currentAsk() const;
    /// The current ask's status, else the session's own.
    virtual SessionStatus shownStatus() const;
    /// While the session itself asks for permission or input: the shown
    /// ask's id, else its pending request; otherwise none.
    virtual std::optional<std::string> currentRequestID() const;
    /// The shown ask is live; without one, the session can take an answer.
    virtual bool notchCanStillAnswer() const;
    /// Neither armed nor under a receipt: what a key or a press may answer.
    bool takesAnswers() const { return !isArmed() && !hasReceipt(); }

    // View state.

    virtual std::optional<std::string> pagedAskID() const { return pagedAskID_; }
    QString pagedAskIDValue() const { return QString::fromStdString(pagedAskID().value_or("")); }
    /// The pager's step: shows that ask without arming it.
    virtual void pageTo(const std::string& askID);
    const std::optional<std::vector<std::string>>& coverIDs() const { return coverIDs_; }
    virtual void setCoverIDs(std::optional<std::vector<std::string>> ids);
    const std::optional<std::string>& armedAskID() const { return armedAskID_; }
    /// Arms the ask for 0.64 s.
    void arm(const std::string& askID);

    /// Marks the session's finish read, naming the press, then jumps to it.
    virtual void markReadAndJump(std::string_view reason);

  Q_SIGNALS:
    void changed();

  private:
    /// Follows a change of what the card shows: arms an ask that replaced
    /// another without paging, and drops the cover when the receipt changes.
    void refresh();
    void connectSources();

    std::shared_ptr<SessionStore> store_;
    std::shared_ptr<AnswerFeedback> feedback_;
    std::function<void(const Session&)> jump_;
    std::string sessionID_;
    bool docked_ = false;
    bool compactWidth_ = false;

    std::optional<std::string> pagedAskID_;
    bool pagedByUser_ = false;
    std::optional<std::vector<std::string>> coverIDs_;
    std::optional<std::string> armedAskID_;
    TimerHandle arming_;

    std::string lastAskKey_ = statusKey;
    std::optional<UUID> lastReceiptID_;
    Connection sessions_;
    Connection receipts_;
    WeakSelf<AskCardState> self_{this};
};

}  // namespace brimlatch::requests
