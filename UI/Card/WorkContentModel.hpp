// What a working card shows beyond its header: the live activity line, the
// helpers line and its foot, the plan ring's fraction and label, the plan
// foot, where the running clock starts, and the helper list the ask content
// places.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QVariant>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Core/Session/PendingAsk.hpp"
#include "UI/Card/CardSessionFeed.hpp"

namespace brimlatch::card {

class WorkContentModel : public brimlatch::card::CardSessionFeed {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString liveLine READ liveLine NOTIFY changed)
    // The live line as escaped rich text with its inline styling.
    Q_PROPERTY(QString liveStyled READ liveStyled NOTIFY changed)
    // "" without running helpers.
    Q_PROPERTY(QString helpersLine READ helpersLine NOTIFY changed)
    Q_PROPERTY(QString helpersHelp READ helpersHelp NOTIFY changed)
    // undefined when the ring shows no fraction.
    Q_PROPERTY(QVariant ringFraction READ ringFraction NOTIFY changed)
    Q_PROPERTY(QString ringLabel READ ringLabel NOTIFY changed)
    // "" without a plan of this turn.
    Q_PROPERTY(QString planFoot READ planFoot NOTIFY changed)
    // The plan foot of a finished turn: the headline without its detail.
    Q_PROPERTY(QString planFootFinished READ planFootFinished NOTIFY changed)
    // Seconds since 1970 the clock counts from.
    Q_PROPERTY(double clockSince READ clockSince NOTIFY changed)

  public:
    struct Ring {
        std::optional<double> fraction;
        std::string label;
        friend bool operator==(const Ring&, const Ring&) = default;
    };

    /// What the helper list of a card shows.
    struct HelperList {
        std::vector<SubagentRun> running;
        std::int64_t done = 0;
        std::set<std::string> asking;
        std::optional<std::string> lit;
        QColor signal;
    };

    static std::optional<std::string> helpersLine(const Session& session);
    static std::string liveLine(const Session& session);
    static Ring ring(const Session& session);
    /// "Step 5 of 7: <text>" while working, "3 of 7" once finished.
    static std::optional<std::string> planFoot(const Session& session, bool finished);
    /// One helper a line: its job (else its name), ": " and its activity.
    static std::string helpersHelp(const Session& session);
    static Date clockStart(const Session& session);
    /// `receiptAsk`: the ask of the session's answer receipt, when it has one.
    static HelperList helperList(const Session& session,
                                 const std::optional<PendingAsk>& receiptAsk,
                                 const std::optional<PendingAsk>& shownAsk);

    explicit WorkContentModel(QObject* parent = nullptr);

    QString liveLine() const;
    QString liveStyled() const;
    QString helpersLine() const;
    QString helpersHelp() const;
    QVariant ringFraction() const;
    QString ringLabel() const;
    QString planFoot() const;
    QString planFootFinished() const;
    double clockSince() const;
};

}  // namespace brimlatch::card
