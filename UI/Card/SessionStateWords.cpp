/*
 * Turns a session's status and timestamps into a label, a colour and an elapsed time. describe()
 * picks the wording per status and gets its time text from duration(), either directly or through
 * waited() and ago(), which supply words for spans too short to count. The caller passes in the
 * current time, so the result depends only on the arguments.
 */
#include "UI/Card/SessionStateWords.hpp"

#include <algorithm>
#include <cstdint>

#include "Core/Session/Session.hpp"
#include "UI/Card/SessionSignal.hpp"

namespace brimlatch {
namespace {

/// A waiting state: the time it has waited, or "now" for under a minute.
std::string waited(Date since, Date now) {
    return SessionStateWords::duration(since, now).value_or("now");
}

/// A finished state: how long ago, or "just now" for under a minute.
std::string ago(Date since, Date now) {
    const auto elapsed = SessionStateWords::duration(since, now);
    return elapsed ? *elapsed + " ago" : "just now";
}

}  // namespace

std::string SessionStateWords::text() const {
    return detail ? label + " · " + *detail : label;
}

std::optional<std::string> SessionStateWords::duration(Date since, Date now) {
    const double seconds = now.secondsSince(since);
    // Not-a-number and clocks turned back read as no time at all; a century
    // is plenty for any session.
    if (!(seconds >= 60)) {
        return std::nullopt;
    }
    // The cap is applied before the cast so that a huge or infinite span still fits the integer.
    // The cast drops the fraction: 5430 s is 90.5 minutes, becomes 90, and reads "1 h 30 min".
    const auto minutes = static_cast<std::int64_t>(std::min(seconds, 3.2e9) / 60);
    if (minutes <= 59) {
        return std::to_string(minutes) + " min";
    }
    // 1439 minutes is the last value shown in hours, "23 h 59 min"; 1440 reads "1 d", and so does
    // 2879, since days drop their remainder.
    if (minutes <= 1439) {
        const auto hours = minutes / 60;
        const auto rest = minutes % 60;
        return rest == 0 ? std::to_string(hours) + " h"
                         : std::to_string(hours) + " h " + std::to_string(rest) + " min";
    }
    return std::to_string(minutes / 1440) + " d";
}

SessionStateWords SessionStateWords::describe(const Session& session, Date now) {
    // Each time falls back on the next: attentionSince, then statusSince, then updatedAt. Waiting
    // states count from the attention time, the others from the status time.
    const Date statusTime = session.statusSince.value_or(session.updatedAt);
    const Date attentionTime = session.attentionSince.value_or(statusTime);
    switch (session.status.kind()) {
        case SessionStatus::Case::working:
            // Under a minute duration() gives nothing, so text() is the bare label.
            return {"Working", SessionSignal::working(), duration(statusTime, now)};
        case SessionStatus::Case::needsPermission:
            return {"Needs you", SessionSignal::approval(), waited(attentionTime, now)};
        case SessionStatus::Case::waitingForInput:
            return {"Question", SessionSignal::question(), waited(attentionTime, now)};
        case SessionStatus::Case::waitingInHost:
            // signalColor() reaches the same isApprovalLike() test through dotColor(), so the
            // label and the colour agree.
            return {isApprovalLike(session.status) ? "Needs you" : "Question", signalColor(session),
                    waited(attentionTime, now)};
        case SessionStatus::Case::failed:
            return {"Failed", SessionSignal::failed(), ago(statusTime, now)};
        case SessionStatus::Case::done: {
            if (session.readness() == Session::Readness::read) {
                return {"Done", SessionSignal::finishedGrey(), ago(statusTime, now)};
            }
            // The same condition as in signalColor(); the two must change together, or the words
            // and the signal colour of one session would differ.
            const bool asks =
                session.nextStep && (session.nextStep->ask || !session.nextStep->replies().empty());
            return asks ? SessionStateWords{"Question", SessionSignal::question(),
                                            ago(statusTime, now)}
                        : SessionStateWords{"Done", SessionSignal::doneUnread(),
                                            ago(statusTime, now)};
        }
        case SessionStatus::Case::idle:
            return {"Idle", SessionSignal::finishedGrey(), duration(statusTime, now)};
        case SessionStatus::Case::ended:
            break;
    }
    return {"Ended", SessionSignal::finishedGrey(), ago(statusTime, now)};
}

}  // namespace brimlatch
