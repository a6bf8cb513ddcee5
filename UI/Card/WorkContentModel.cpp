/*
 * Turns a session into the texts and numbers a working card shows. The static functions compute
 * from the session they are given; the getters apply them to the feed's current session and return
 * an empty string, an undefined fraction or 0 when there is none. Nothing is cached here, so each
 * read works from the session as it stands. The helper list has no getter: its caller passes the
 * session and the asks.
 */
#include "UI/Card/WorkContentModel.hpp"

#include "Core/Payload/TaskPlan.hpp"
#include "UI/Card/CardText.hpp"
#include "UI/Card/SessionSignal.hpp"

namespace brimlatch::card {
namespace {

QString text(const std::optional<std::string>& value) {
    return value ? QString::fromStdString(*value) : QString();
}

/// The plan's steps when the plan belongs to this turn and has any.
std::optional<std::vector<TaskPlan::Step>> turnSteps(const Session& session) {
    // A plan that is not of this turn is treated like no plan, so the ring and the plan foot both
    // drop it.
    if (!session.plan || !session.plan->belongsToTurn) {
        return std::nullopt;
    }
    auto steps = session.plan->steps();
    // An empty list never leaves this function, which is what lets ring divide by the number of
    // steps.
    if (steps.empty()) {
        return std::nullopt;
    }
    return steps;
}

bool isAsking(const SessionStatus& status) {
    return status.is(SessionStatus::Case::needsPermission) ||
           status.is(SessionStatus::Case::waitingForInput);
}

}  // namespace

std::optional<std::string> WorkContentModel::helpersLine(const Session& session) {
    const auto count = session.runningSubagents.size();
    if (!session.status.is(SessionStatus::Case::working) || count == 0) {
        return std::nullopt;
    }
    return std::to_string(count) + (count == 1 ? " helper" : " helpers") + " working";
}

// Tries the activity of a working status first, then the helpers line, then the fixed text. The
// helpers line also requires a working status, so a session in any other status gets the fixed
// text even with helpers running.
std::string WorkContentModel::liveLine(const Session& session) {
    if (const auto* working = session.status.as<SessionStatus::Working>();
        working && working->activity && !working->activity->empty()) {
        return *working->activity;
    }
    return helpersLine(session).value_or("Working…");
}

WorkContentModel::Ring WorkContentModel::ring(const Session& session) {
    const auto steps = turnSteps(session);
    if (!steps) {
        return {};
    }
    const TaskPlan::Progress progress(*steps);
    const auto total = static_cast<double>(steps->size());
    const auto totalText = std::to_string(steps->size());
    if (progress.current) {
        // The step under way counts as half done, and the label names that step rather than the
        // number done: with 4 of 7 done and step 5 current, the ring is at 4.5 / 7, about 0.64,
        // and reads "5/7".
        return {(static_cast<double>(progress.done) + 0.5) / total,
                std::to_string(*progress.current) + "/" + totalText};
    }
    // With no current step both values use the finished count: 3 of 7 gives about 0.43 and "3/7".
    return {static_cast<double>(progress.done) / total,
            std::to_string(progress.done) + "/" + totalText};
}

std::optional<std::string> WorkContentModel::planFoot(const Session& session, bool finished) {
    const auto steps = turnSteps(session);
    if (!steps) {
        return std::nullopt;
    }
    const TaskPlan::Progress progress(*steps);
    std::string foot = progress.headline(finished);
    if (!finished) {
        if (const auto detail = progress.detail(false)) {
            foot += ": " + *detail;
        }
    }
    return foot;
}

std::string WorkContentModel::helpersHelp(const Session& session) {
    // A copy, so that adding the folded agents leaves the session as it was.
    std::vector<SubagentRun> runs = session.runningSubagents;
    if (session.foldedAgents) {
        runs.insert(runs.end(), session.foldedAgents->begin(), session.foldedAgents->end());
    }
    std::string help;
    for (const auto& run : runs) {
        // The break goes in before each line but the first, so the text has no trailing newline
        // and stays empty without helpers.
        if (!help.empty()) {
            help += '\n';
        }
        help += run.job.value_or(run.name);
        if (run.activity) {
            help += ": " + *run.activity;
        }
    }
    return help;
}

Date WorkContentModel::clockStart(const Session& session) {
    // A session that has no recorded status start counts from its last update instead.
    return session.statusSince.value_or(session.updatedAt);
}

WorkContentModel::HelperList WorkContentModel::helperList(
    const Session& session, const std::optional<PendingAsk>& receiptAsk,
    const std::optional<PendingAsk>& shownAsk) {
    HelperList list;
    list.running = session.runningSubagents;
    if (session.foldedAgents) {
        list.running.insert(list.running.end(), session.foldedAgents->begin(),
                            session.foldedAgents->end());
    }
    list.done = session.subagentsDone;
    // value_or returns its vector by value and the loop keeps that alive until it ends; absent
    // asks simply give no passes.
    for (const auto& ask : session.pendingAsks.value_or(std::vector<PendingAsk>{})) {
        if (ask.isLive && ask.agentID) {
            list.asking.insert(*ask.agentID);
        }
    }
    // The receipt's agent is added without the live test above, and the set absorbs it if a
    // pending ask already named the same agent.
    if (receiptAsk && receiptAsk->agentID) {
        list.asking.insert(*receiptAsk->agentID);
    }
    // The receipt's ask wins over the shown one. If the chosen ask names no agent, no helper is
    // lit, even when the other ask has one.
    const auto& current = receiptAsk ? receiptAsk : shownAsk;
    list.lit = current ? current->agentID : std::nullopt;
    // A receipt keeps the ask's colour in use even after the session's status has moved on. An
    // asking session with neither ask falls back to its own status for the dot colour.
    if (isAsking(session.status) || receiptAsk) {
        list.signal = dotColor(current ? current->status : session.status);
    } else {
        list.signal = signalColor(session);
    }
    return list;
}

WorkContentModel::WorkContentModel(QObject* parent) : CardSessionFeed(parent) {}

QString WorkContentModel::liveLine() const {
    return session() ? QString::fromStdString(liveLine(*session())) : QString();
}

QString WorkContentModel::liveStyled() const {
    return session() ? CardText::styled(liveLine(*session())) : QString();
}

QString WorkContentModel::helpersLine() const {
    return session() ? text(helpersLine(*session())) : QString();
}

QString WorkContentModel::helpersHelp() const {
    return session() ? QString::fromStdString(helpersHelp(*session())) : QString();
}

QVariant WorkContentModel::ringFraction() const {
    const auto values = session() ? ring(*session()) : Ring{};
    // An invalid QVariant reaches QML as undefined, which keeps "no plan" apart from a fraction of
    // 0.
    return values.fraction ? QVariant(*values.fraction) : QVariant();
}

QString WorkContentModel::ringLabel() const {
    return session() ? QString::fromStdString(ring(*session()).label) : QString();
}

QString WorkContentModel::planFoot() const {
    return session() ? text(planFoot(*session(), false)) : QString();
}

QString WorkContentModel::planFootFinished() const {
    return session() ? text(planFoot(*session(), true)) : QString();
}

double WorkContentModel::clockSince() const {
    return session() ? clockStart(*session()).unixSeconds() : 0;
}

}  // namespace brimlatch::card
