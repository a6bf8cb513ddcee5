// What a stopped session's card shows: the failed and done contents (their
// state word, elapsed time, status text, disc, diff, plan foot, the "Open in
// <host>" and "Mark read" buttons, whether the next-step card shows) and the
// folded earlier line.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QVariantList>

#include <optional>
#include <string>

#include "Shared/Text/Date.hpp"
#include "UI/Card/CardSessionFeed.hpp"
#include "UI/Latch/PanelPresence.hpp"

namespace brimlatch::card {

class FinishedContentModel : public brimlatch::card::CardSessionFeed {
    Q_OBJECT
    QML_ELEMENT

    // The clock the elapsed times are read at (seconds since 1970; 0: now).
    Q_PROPERTY(double now READ now WRITE setNow NOTIFY changed)

    // "Question" or "Done".
    Q_PROPERTY(QString doneWord READ doneWord NOTIFY changed)
    // The state words' detail ("5 min ago"), and the words joined.
    Q_PROPERTY(QString stateDetail READ stateDetail NOTIFY changed)
    Q_PROPERTY(QString stateText READ stateText NOTIFY changed)
    // The session's own status in words, plain and as escaped rich text.
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString statusStyled READ statusStyled NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)

    Q_PROPERTY(bool showsOpenInHost READ showsOpenInHost NOTIFY changed)
    Q_PROPERTY(QString openInHostLabel READ openInHostLabel NOTIFY changed)
    Q_PROPERTY(bool showsFailureMarkRead READ showsFailureMarkRead NOTIFY changed)
    Q_PROPERTY(bool showsDoneMarkRead READ showsDoneMarkRead NOTIFY changed)
    Q_PROPERTY(bool showsNextStepCard READ showsNextStepCard NOTIFY changed)
    // The session's signal colour, as the next-step card reads it.
    Q_PROPERTY(QColor signalColour READ signalColour NOTIFY changed)
    // [{ path, added, removed }]; empty without changed files.
    Q_PROPERTY(QVariantList turnFiles READ turnFiles NOTIFY changed)

  public:
    /// The plain words of a status: a summary, a question, "Done", "Idle".
    static std::string statusLine(const Session& session, const SessionStatus& status);
    /// The next-step box asks something or offers a reply.
    static bool asksNextStep(const Session& session);
    /// The next-step box asks something or offers any action.
    static bool showsNextStepCard(const Session& session);
    static bool showsFailureMarkRead(const Session& session);
    static bool showsDoneMarkRead(const Session& session);

    explicit FinishedContentModel(QObject* parent = nullptr);

    double now() const { return now_; }
    void setNow(double seconds);
    QString doneWord() const;
    QString stateDetail() const;
    QString stateText() const;
    QString statusText() const;
    QString statusStyled() const;
    QString title() const;
    bool showsOpenInHost() const;
    QString openInHostLabel() const;
    bool showsFailureMarkRead() const;
    bool showsDoneMarkRead() const;
    bool showsNextStepCard() const;
    QColor signalColour() const;
    QVariantList turnFiles() const;

    /// A minute passed: elapsed times are read again.
    Q_INVOKABLE void tick() { Q_EMIT changed(); }
    /// Jumps to the session's host; marks nothing read.
    Q_INVOKABLE void openInHost();
    /// "Mark read" of the failed or done content.
    Q_INVOKABLE void markRead(brimlatch::latch::PanelPresence* presence);

  private:
    Date clock() const;

    double now_ = 0;
};

}  // namespace brimlatch::card
