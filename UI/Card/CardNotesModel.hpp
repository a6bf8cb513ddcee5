// The two notes a card may carry: why its last jump did not land (or the
// Accessibility ask in that note's place), and that the link to the app or
// machine hosting the session is down so the card shows what it last read.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QStringList>

#include <string>

#include "Core/Session/HostLinkState.hpp"
#include "UI/Card/CardSessionFeed.hpp"

namespace brimlatch {
class AccessibilityAsk;
class JumpFeedback;
}  // namespace brimlatch

namespace brimlatch::card {

class CardNotesModel : public brimlatch::card::CardSessionFeed {
    Q_OBJECT
    QML_ELEMENT

    // The shared Accessibility ask names this session: its view takes the
    // jump note's place.
    Q_PROPERTY(bool showsAccessibilityAsk READ showsAccessibilityAsk NOTIFY changed)
    // The ask's view (a QML file's address; empty while none is supplied),
    // its stage (AskStage) and the lines it shows for that stage.
    Q_PROPERTY(QString askView READ askView NOTIFY changed)
    Q_PROPERTY(int askStage READ askStage NOTIFY changed)
    Q_PROPERTY(QStringList askLines READ askLines NOTIFY changed)
    // The jump feedback holds a failure for this session (shown or not).
    Q_PROPERTY(bool hasJumpFailure READ hasJumpFailure NOTIFY changed)
    Q_PROPERTY(bool showsJumpNote READ showsJumpNote NOTIFY changed)
    Q_PROPERTY(QString jumpFailure READ jumpFailure NOTIFY changed)
    Q_PROPERTY(bool showsHostLinkNote READ showsHostLinkNote NOTIFY changed)
    Q_PROPERTY(QString hostLinkMessage READ hostLinkMessage NOTIFY changed)
    Q_PROPERTY(QString hostLinkHelp READ hostLinkHelp NOTIFY changed)

  public:
    // The ask's stages in their order, numbered as the ask's view reads them.
    enum AskStage { AskNone, AskOffered, AskWaiting, AskGranted };
    Q_ENUM(AskStage)

    static std::string hostLinkHelp(const HostLinkProblem& problem);

    explicit CardNotesModel(QObject* parent = nullptr);

    bool showsAccessibilityAsk() const;
    QString askView() const;
    int askStage() const;
    QStringList askLines() const;
    /// The ask's "Continue" and "Not now".
    Q_INVOKABLE void acceptAsk();
    Q_INVOKABLE void dismissAsk();
    bool hasJumpFailure() const;
    bool showsJumpNote() const { return hasJumpFailure() && !showsAccessibilityAsk(); }
    QString jumpFailure() const;
    bool showsHostLinkNote() const;
    QString hostLinkMessage() const;
    QString hostLinkHelp() const;

  protected:
    void followServices() override;

  private:
    const HostLinkProblem* problem() const;

    JumpFeedback* feedback_ = nullptr;
    Connection feedbackConnection_;
    AccessibilityAsk* ask_ = nullptr;
    Connection askConnection_;
};

}  // namespace brimlatch::card
