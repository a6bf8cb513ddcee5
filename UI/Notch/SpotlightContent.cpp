/*
 * Works out a spotlight in one pass through the constructor: it picks the cards by id, counts what
 * the full list would hold under the filters, and tallies the sessions left without a card. The
 * cards must be final, cap included, before the sessions are counted, because the tally depends on
 * them. The label is then worded from the stored counts, filter and machine.
 */
#include "UI/Notch/SpotlightContent.hpp"

#include <algorithm>

namespace brimlatch {

namespace {

bool isAsking(const Session& session) {
    using C = SessionStatus::Case;
    const auto kind = session.status.kind();
    return kind == C::needsPermission || kind == C::waitingForInput || kind == C::waitingInHost;
}

bool isUnread(const Session& session) {
    return session.readness() == Session::Readness::unread;
}

// Under a filter other than all, a session that is asking passes even when it has been read.
bool passesRead(const Session& session, SessionFilter filter) {
    return filter == SessionFilter::all || isAsking(session) || isUnread(session);
}

// A session lands in one bucket at most, and a failed or done one that is no longer unread lands
// in none.
void count(SpotlightContent::Tally& tally, const Session& session) {
    using C = SessionStatus::Case;
    if (isAsking(session)) {
        ++tally.waiting;
    } else if (session.status.is(C::failed) && isUnread(session)) {
        ++tally.failed;
    } else if (session.status.is(C::done) && isUnread(session)) {
        ++tally.finished;
    } else if (session.status.is(C::working)) {
        ++tally.working;
    }
}

}  // namespace

SpotlightContent::SpotlightContent(const std::vector<std::string>& ids,
                                   const std::vector<Session>& sessions, SessionFilter filter,
                                   MachineFilter machine)
    : filter(filter), machine(std::move(machine)) {
    // Cards follow the order of ids, not of sessions, and an id without a session is skipped.
    for (const auto& id : ids) {
        const auto found = std::find_if(sessions.begin(), sessions.end(),
                                        [&](const Session& session) { return session.id == id; });
        if (found != sessions.end()) {
            cards.push_back(*found);
        }
    }
    // Capping after the lookup means unknown ids take no slot: five ids with two unknown still
    // give three cards.
    if (cards.size() > maxCards) {
        cards.resize(maxCards);
    }
    total = static_cast<int>(std::min<std::size_t>(sessions.size(), INT32_MAX));
    for (const auto& session : sessions) {
        const bool spotlighted = std::find(ids.begin(), ids.end(), session.id) != ids.end();
        // A spotlighted session beyond the cap still counts here, though it goes to the tally
        // below. The machine parameter was moved from in the initialiser list, hence the member
        // through this.
        if (spotlighted ||
            (passesRead(session, filter) && this->machine.matchesMachine(session.machine))) {
            ++listCount;
        }
        const bool isCard = std::any_of(cards.begin(), cards.end(),
                                        [&](const Session& card) { return card.id == session.id; });
        if (!isCard) {
            count(others, session);
        }
    }
}

std::string SpotlightContent::label() const {
    // With 2 cards and a listCount of 2 the list would add nothing, so no number is given; with a
    // listCount of 5, the unread filter on this Mac gives "Show 5 unread on this Mac".
    const bool coversList = static_cast<int>(cards.size()) >= listCount;
    if (const auto* named = std::get_if<MachineFilter::Machine>(&machine.value)) {
        if (coversList) {
            return "Show the full panel";
        }
        return "Show " + std::to_string(listCount) +
               (filter == SessionFilter::unread ? " unread " : " ") + "on " + named->name;
    }
    if (std::holds_alternative<MachineFilter::ThisMac>(machine.value)) {
        if (coversList) {
            return "Show the full panel";
        }
        return "Show " + std::to_string(listCount) +
               (filter == SessionFilter::unread ? " unread " : " ") + "on this Mac";
    }
    if (filter == SessionFilter::unread) {
        return coversList ? "Show the full panel" : "Show " + std::to_string(listCount) + " unread";
    }
    // The cards are not compared here: three sessions that all have cards still read "Show all 3
    // sessions".
    return total == 1 ? "Show the full panel" : "Show all " + std::to_string(total) + " sessions";
}

}  // namespace brimlatch
