// One session's card: its inputs, the view state a card keeps across redraws
// (the ask the user paged to, the asks a bulk answer covers, the ask being
// armed, the deny note being typed, hover, the cluster's width, the prompt
// cache's clock) and every member derived from the session and its answer
// receipt that the card's contents read (the shown ask, the answered request
// still on screen, the ask key, arming, the covered asks, the lit colour, the
// status text, what the request part shows). It also sends the answers the
// permission controls give.
//
// `SessionRowView.qml` makes one per card and lays its contents out from it.
// Views of the card that other files build receive the model as `card` and
// read it in one of two ways: in QML through the properties below (all
// notified by `changed`, the view state by its own signals), or in C++ by
// taking a `SessionCardModel*` property, reading `session()` and listening to
// `changed`. The card's slots, which those views fill, are listed at the top
// of SessionRowView.qml.
//
// The card notifies only on a real change of its own session (compared field
// by field), of its receipt, of its arming and cache clock, and when a
// background look-up changed a risk note. Main actor only.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Actions/Answers/AnswerReceipt.hpp"
#include "Core/Runtime/Signal.hpp"
#include "Core/Runtime/TimerHandle.hpp"
#include "Core/Session/Session.hpp"
#include "Shared/Text/Date.hpp"
#include "UI/Card/SessionCardSource.hpp"
#include "UI/Card/TileKind.hpp"
#include "UI/Requests/ToolDetailModel.hpp"

namespace brimlatch {

class AnswerFeedback;
class SessionStore;

namespace card {

class HeaderChips;

class SessionCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // Inputs.
    Q_PROPERTY(
        brimlatch::card::SessionCardSource* source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QString sessionID READ sessionID WRITE setSessionID NOTIFY sessionIDChanged)
    Q_PROPERTY(Presentation presentation READ presentation WRITE setPresentation NOTIFY
                   presentationChanged)
    Q_PROPERTY(bool isProjectNameAmbiguous READ isProjectNameAmbiguous WRITE setProjectNameAmbiguous
                   NOTIFY inputsChanged)
    Q_PROPERTY(bool compactAsk READ compactAsk WRITE setCompactAsk NOTIFY inputsChanged)
    // The deck's kind for the card (a Kind), or -1 outside the deck.
    Q_PROPERTY(int deckKind READ deckKindValue WRITE setDeckKindValue NOTIFY inputsChanged)
    // The panel is of the compact width class.
    Q_PROPERTY(bool compactWidth READ compactWidth WRITE setCompactWidth NOTIFY inputsChanged)
    // The panel is expanded and on screen (true outside a panel).
    Q_PROPERTY(bool panelVisible READ panelVisible WRITE setPanelVisible NOTIFY inputsChanged)

    // View state.
    Q_PROPERTY(QString pagedAskID READ pagedAskID WRITE setPagedAskID NOTIFY viewStateChanged)
    Q_PROPERTY(bool pagedByUser READ pagedByUser WRITE setPagedByUser NOTIFY viewStateChanged)
    // Absent (undefined) or the ids a bulk answer covers.
    Q_PROPERTY(QVariant coverIDs READ coverIDsValue WRITE setCoverIDsValue NOTIFY viewStateChanged)
    Q_PROPERTY(QString armedAskID READ armedAskID NOTIFY viewStateChanged)
    Q_PROPERTY(bool hasDenyNote READ hasDenyNote NOTIFY denyNoteChanged)
    Q_PROPERTY(QString denyNote READ denyNote WRITE setDenyNote NOTIFY denyNoteChanged)
    Q_PROPERTY(bool isHovering READ isHovering NOTIFY viewStateChanged)
    Q_PROPERTY(double clusterWidth READ clusterWidth WRITE setClusterWidth NOTIFY viewStateChanged)
    // Seconds since 2001 of the cache clock's last moment.
    Q_PROPERTY(double cacheClock READ cacheClockValue NOTIFY viewStateChanged)

    // Derived: the session.
    Q_PROPERTY(bool present READ present NOTIFY changed)
    Q_PROPERTY(Kind kind READ kind NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString brand READ brand NOTIFY changed)
    Q_PROPERTY(bool isClaudeCode READ isClaudeCode NOTIFY changed)
    Q_PROPERTY(QColor signalColor READ signalColour NOTIFY changed)
    // Derived: the ask.
    Q_PROPERTY(bool hasShownAsk READ hasShownAsk NOTIFY changed)
    Q_PROPERTY(QString shownAskID READ shownAskID NOTIFY changed)
    Q_PROPERTY(bool showsAnsweredRequest READ showsAnsweredRequest NOTIFY changed)
    Q_PROPERTY(QString askKey READ askKey NOTIFY changed)
    Q_PROPERTY(bool handsOver READ handsOver NOTIFY changed)
    Q_PROPERTY(bool isArmed READ isArmed NOTIFY changed)
    // Maps of id, who, what and riskNote, in cover order; empty for none.
    Q_PROPERTY(QVariantList coveredAsks READ coveredAsksValue NOTIFY changed)
    Q_PROPERTY(bool hasCoveredAsks READ hasCoveredAsks NOTIFY changed)
    Q_PROPERTY(bool isLit READ isLit NOTIFY changed)
    Q_PROPERTY(QColor litColour READ litColourValue NOTIFY changed)
    // The question's colour lights the card: the ask badge says "Question".
    Q_PROPERTY(bool isQuestionLit READ isQuestionLit NOTIFY changed)
    // How long the ask has waited ("5 min", "now"), at the actor's time: the
    // ask badge's elapsed time, read again on each `minutePassed()`.
    Q_PROPERTY(QString elapsed READ elapsed NOTIFY elapsedChanged)
    // The helper list under the ask: running (maps of id, name, activity,
    // number, job), done, asking (ids), lit (an id or ""), signal (a colour).
    Q_PROPERTY(QVariantMap subagents READ subagents NOTIFY changed)
    // Derived: the receipt.
    Q_PROPERTY(bool hasReceipt READ hasReceipt NOTIFY changed)
    Q_PROPERTY(int receiptKind READ receiptKind NOTIFY changed)
    Q_PROPERTY(QString receiptText READ receiptText NOTIFY changed)
    // Derived: the status line.
    Q_PROPERTY(QString statusPlain READ statusPlain NOTIFY changed)
    Q_PROPERTY(QString statusRich READ statusRich NOTIFY changed)
    Q_PROPERTY(bool statusIsPrimary READ statusIsPrimary NOTIFY changed)
    Q_PROPERTY(int statusLineLimit READ statusLineLimit NOTIFY changed)
    Q_PROPERTY(QString helpersLine READ helpersLineValue NOTIFY changed)
    Q_PROPERTY(bool isNextStepHold READ isNextStepHold NOTIFY changed)
    // The status text for the hand-over, with the ask it belongs to: key,
    // handsOver, richText, lineLimit, primary, and card (this model, for
    // its links).
    Q_PROPERTY(QVariantMap statusView READ statusView NOTIFY changed)
    // Derived: what the ask area and its request part show.
    Q_PROPERTY(Attention attention READ attention NOTIFY changed)
    Q_PROPERTY(Request request READ request NOTIFY changed)
    Q_PROPERTY(Controls controls READ controls NOTIFY changed)
    Q_PROPERTY(QString failureHost READ failureHost NOTIFY changed)
    Q_PROPERTY(bool canApprove READ canApprove NOTIFY changed)
    Q_PROPERTY(bool canDeny READ canDeny NOTIFY changed)
    Q_PROPERTY(bool offersDenyNote READ offersDenyNote NOTIFY changed)
    Q_PROPERTY(bool supportsAlwaysAllow READ supportsAlwaysAllow NOTIFY changed)
    // "Also allows the <n> waiting", or "".
    Q_PROPERTY(QString sessionGrantSubtitle READ sessionGrantSubtitle NOTIFY changed)
    Q_PROPERTY(bool showsKeyHint READ showsKeyHint NOTIFY changed)
    Q_PROPERTY(bool hasToolDetail READ hasToolDetail NOTIFY changed)
    // -1 for no extra limit.
    Q_PROPERTY(int previewLines READ previewLines NOTIFY changed)
    // The shown request's tool call, piece by piece, with its risk note.
    Q_PROPERTY(brimlatch::requests::ToolDetailModel* toolDetail READ toolDetailModel CONSTANT)
    // Bumped each time the session or the receipt really changed, and when a
    // risk note was found: views built from `toolDetail()` read it again.
    Q_PROPERTY(int revision READ revision NOTIFY changed)

  public:
    enum class Presentation { List, Dock };
    Q_ENUM(Presentation)
    // TileKind's cases, in its order.
    enum class Kind { Ask, Work, Failed, Done, Earlier };
    Q_ENUM(Kind)
    // What the ask area shows under the status line.
    enum class Attention { RequestPart, ReceiptChip, HandedBackQuiet };
    Q_ENUM(Attention)
    // What the request part shows for the shown status.
    enum class Request {
        Nothing,
        Permission,
        HandedBack,
        Plan,
        Question,
        JumpToAnswer,
        AnswerInHost,
        HostPrompt,
        OpenInHost,
        NextStep,
    };
    Q_ENUM(Request)
    // The permission controls' first applying rule.
    enum class Controls { Receipt, CoverList, DenyNote, Buttons };
    Q_ENUM(Controls)

    /// How long a newly shown ask stays armed.
    static constexpr std::chrono::milliseconds armSpan{640};

    explicit SessionCardModel(QObject* parent = nullptr);
    ~SessionCardModel() override;

    // Inputs.
    SessionCardSource* source() const { return source_; }
    void setSource(SessionCardSource* source);
    QString sessionID() const { return QString::fromStdString(id_); }
    void setSessionID(const QString& id);
    Presentation presentation() const { return presentation_; }
    void setPresentation(Presentation presentation);
    bool isProjectNameAmbiguous() const { return ambiguous_; }
    void setProjectNameAmbiguous(bool ambiguous);
    bool compactAsk() const { return compactAsk_; }
    void setCompactAsk(bool compact);
    std::optional<TileKind> deckKind() const { return deckKind_; }
    void setDeckKind(std::optional<TileKind> kind);
    int deckKindValue() const { return deckKind_ ? static_cast<int>(*deckKind_) : -1; }
    void setDeckKindValue(int kind);
    bool compactWidth() const { return compactWidth_; }
    void setCompactWidth(bool compact);
    bool panelVisible() const { return panelVisible_; }
    void setPanelVisible(bool visible);
    /// The chip coordinator the card offers its moments to (tests); the
    /// shared one by default.
    void setChips(HeaderChips* chips) { chips_ = chips; }

    // View state.
    QString pagedAskID() const;
    void setPagedAskID(const QString& id);
    bool pagedByUser() const { return pagedByUser_; }
    void setPagedByUser(bool paged);
    const std::optional<std::vector<std::string>>& coverIDs() const { return coverIDs_; }
    void setCoverIDs(std::optional<std::vector<std::string>> ids);
    QVariant coverIDsValue() const;
    void setCoverIDsValue(const QVariant& ids);
    QString armedAskID() const;
    const std::optional<std::string>& denyNoteText() const { return denyNote_; }
    bool hasDenyNote() const { return denyNote_.has_value(); }
    QString denyNote() const { return QString::fromStdString(denyNote_.value_or("")); }
    void setDenyNote(const QString& note);
    bool isHovering() const { return isHovering_; }
    double clusterWidth() const { return clusterWidth_; }
    void setClusterWidth(double width);
    Date cacheClock() const { return cacheClock_; }
    double cacheClockValue() const { return cacheClock_.secondsSinceReferenceDate; }

    // Derived members, recomputed on every read.
    /// The session as the store holds it now, or null.
    const Session* session() const;
    bool present() const { return session() != nullptr; }
    std::optional<AnswerReceipt> receipt() const;
    std::optional<PendingAsk> shownAsk() const;
    /// The receipt's ask when it carries one, else the shown ask.
    std::optional<PendingAsk> currentAsk() const;
    bool showsAnsweredRequest() const;
    std::string askKeyText() const;
    QString askKey() const { return QString::fromStdString(askKeyText()); }
    bool handsOver() const;
    bool isArmed() const;
    std::optional<std::vector<PendingAsk>> coveredAsks() const;
    std::optional<QColor> litColour() const;
    TileKind tileKindNow() const;
    Kind kind() const { return static_cast<Kind>(tileKindNow()); }
    QString title() const;
    QString brand() const;
    bool isClaudeCode() const;
    QColor signalColour() const;
    bool hasShownAsk() const { return shownAsk().has_value(); }
    QString shownAskID() const;
    QVariantList coveredAsksValue() const;
    bool hasCoveredAsks() const { return coveredAsks().has_value(); }
    bool isLit() const { return litColour().has_value(); }
    QColor litColourValue() const { return litColour().value_or(QColor()); }
    bool isQuestionLit() const;
    QString elapsed() const;
    QVariantMap subagents() const;
    /// A minute of the wall clock passed: the elapsed time is read again.
    Q_INVOKABLE void minutePassed() { Q_EMIT elapsedChanged(); }
    bool hasReceipt() const { return receipt().has_value(); }
    int receiptKind() const;
    QString receiptText() const;

    /// The status the card describes: the current ask's, else the session's.
    std::optional<SessionStatus> describedStatus() const;
    /// The plain status text of a status, for this card's session.
    std::string statusLine(const SessionStatus& status) const;
    QString statusPlain() const;
    /// The styled status text as rich text: every piece of agent text
    /// escaped, inline styling as tags, links as anchors. No image tag can
    /// come out of it.
    QString statusRich() const;
    /// The words the styled status text shows, without its markup: what a
    /// screen reader says for it.
    QString statusWords() const;
    /// The status text reads in the text1 ink (else text2).
    bool statusIsPrimary() const;
    /// 0 for no limit.
    int statusLineLimit() const;
    std::optional<std::string> helpersLine() const;
    QString helpersLineValue() const { return QString::fromStdString(helpersLine().value_or("")); }
    bool isNextStepHold() const;
    QVariantMap statusView() const;

    Attention attention() const;
    Request request() const;
    Controls controls() const;
    QString failureHost() const;
    /// Only while the session itself asks: the shown ask's id, else the
    /// session's pending request id.
    std::optional<std::string> currentRequestID() const;
    bool notchCanAnswer() const;
    bool canApprove() const;
    bool canDeny() const;
    bool offersDenyNote() const;
    bool supportsAlwaysAllow() const;
    /// The live asks "Allow for this session" also allows.
    std::vector<std::string> otherWaitingIDs() const;
    QString sessionGrantSubtitle() const;
    bool showsKeyHint() const;
    /// The tool detail of the shown permission request, when it has one.
    std::optional<ToolDetail> toolDetail() const;
    bool hasToolDetail() const { return toolDetail().has_value(); }
    int previewLines() const;
    requests::ToolDetailModel* toolDetailModel() const { return toolDetail_.get(); }
    int revision() const { return revision_; }

    /// Arms an ask for `armSpan`.
    void arm(const std::string& askID);
    /// Hands the session's chip moments to the chip coordinator.
    void offerChips();

    // Presses.
    Q_INVOKABLE void allow();
    Q_INVOKABLE void allowForSession();
    Q_INVOKABLE void allowAlways();
    Q_INVOKABLE void deny();
    /// "Deny with a note…": the buttons give way to the note field.
    Q_INVOKABLE void startDenyNote();
    /// The note field's send: takes the trimmed note; a blank note sends
    /// nothing.
    Q_INVOKABLE void sendDenyNote(const QString& note);
    Q_INVOKABLE void cancelDenyNote();
    /// The note field stopped being edited: a blank note cancels.
    Q_INVOKABLE void endDenyNoteEditing();
    /// The bulk list's confirm and cancel.
    Q_INVOKABLE void confirmCover();
    Q_INVOKABLE void cancelCover();
    /// The tile's tap: a compact ask expands (the view's own), a Herdr
    /// session jumps; anything else opens the conversation. Returns true
    /// when the view should open the conversation.
    Q_INVOKABLE bool press();
    /// Marks the session read by "Jump" and jumps to it.
    Q_INVOKABLE void jumpMarkingRead();
    /// Jumps without a read mark (a failed host turn's "Open in").
    Q_INVOKABLE void jump();
    /// The pointer entered or left the card.
    Q_INVOKABLE void setHovering(bool hovering);
    /// A link in the status text was clicked.
    Q_INVOKABLE void openLink(const QString& url);

  Q_SIGNALS:
    void sourceChanged();
    void sessionIDChanged();
    void presentationChanged();
    void inputsChanged();
    void viewStateChanged();
    void denyNoteChanged();
    void elapsedChanged();
    void changed();

  private:
    /// The shown ask and the current ask in place, without copying them
    /// (a command may be long): pointers into the store's session, or into
    /// `held`, which keeps the receipt.
    const PendingAsk* shownAskRef() const;
    const PendingAsk* currentAskRef(std::optional<AnswerReceipt>& held) const;
    void reconnect();
    /// Reads the session and the receipt again and reacts to what changed.
    void refresh();
    void askKeyMoved(const std::string& from, const std::string& to);
    void restartCacheClock();
    void scheduleCacheMoment();
    void tell();
    /// Shows the shown request's tool call (its risk note asked again).
    void showDetail();
    SessionStore* store() const;
    std::shared_ptr<AnswerFeedback> feedback() const;

    QPointer<SessionCardSource> source_;
    std::string id_;
    Presentation presentation_ = Presentation::List;
    bool ambiguous_ = false;
    bool compactAsk_ = false;
    std::optional<TileKind> deckKind_;
    bool compactWidth_ = false;
    bool panelVisible_ = true;
    HeaderChips* chips_ = nullptr;

    std::optional<std::string> pagedAskID_;
    bool pagedByUser_ = false;
    std::optional<std::vector<std::string>> coverIDs_;
    std::optional<std::string> armedAskID_;
    std::optional<std::string> denyNote_;
    bool isHovering_ = false;
    double clusterWidth_ = 0;
    Date cacheClock_;

    // What was last seen, to tell real changes.
    std::optional<Session> seen_;
    std::optional<AnswerReceipt> seenReceipt_;
    std::string seenAskKey_ = "status";
    std::optional<PromptCache> seenCache_;
    struct ChipInputs {
        std::optional<SessionStatus> status;
        std::optional<std::int64_t> tokens;
        std::optional<PromptCache> cache;
        Date clock;
        friend bool operator==(const ChipInputs&, const ChipInputs&) = default;
    };
    std::optional<ChipInputs> offered_;
    int revision_ = 0;

    std::unique_ptr<requests::ToolDetailModel> toolDetail_;
    TimerHandle armTimer_;
    TimerHandle cacheTimer_;
    std::vector<Connection> connections_;
    QMetaObject::Connection sourceConnection_;
};

}  // namespace card
}  // namespace brimlatch
