/*
 * Builds the list's rows as pointers into the borrowed `display` vector and copies sessions only
 * where a function returns them by value. `sorted()` puts the pinned sessions first, `passes()`
 * applies the two filters, and `HeldListOrder::apply()` rearranges what is left to match the order
 * held while the list is open. `rowPointers()` runs that whole chain, or stops early with
 * spotlight cards, while `openingOrder()` stops before the held order. Nothing here changes
 * `display`, so the pointers passed between the steps stay good.
 */
#include "UI/List/ListOrder.hpp"

#include <algorithm>
#include <unordered_map>

#include "Actions/Answers/AnswerFeedback.hpp"
#include "UI/List/DeckRows.hpp"

namespace brimlatch {

// Lets the pointer overload settle the order first, so that each session is copied into the result
// just once.
std::vector<Session> HeldListOrder::apply(const std::vector<Session>& sessions,
                                          const std::vector<std::string>& held) {
    std::vector<const Session*> pointers;
    pointers.reserve(sessions.size());
    for (const auto& session : sessions) {
        pointers.push_back(&session);
    }
    std::vector<Session> ordered;
    ordered.reserve(sessions.size());
    for (const auto* session : HeldListOrder::apply(pointers, held)) {
        ordered.push_back(*session);
    }
    return ordered;
}

// Splits the sessions into those without a held place and those with one, sorts the second group
// by place and appends it to the first. Sessions a, b, c, d with held c, a give b, d, c, a. The
// pointers are dereferenced, so none may be null.
std::vector<const Session*> HeldListOrder::apply(const std::vector<const Session*>& sessions,
                                                 const std::vector<std::string>& held) {
    std::unordered_map<std::string, std::size_t> position;
    position.reserve(held.size());
    for (std::size_t index = 0; index < held.size(); ++index) {
        // `try_emplace` leaves an existing entry alone: held a, b, a keeps a at place 0, not 2.
        position.try_emplace(held[index], index);
    }
    std::vector<const Session*> fresh;
    fresh.reserve(sessions.size());
    std::vector<std::pair<std::size_t, const Session*>> kept;
    for (const auto* session : sessions) {
        const auto found = position.find(session->id);
        if (found == position.end()) {
            fresh.push_back(session);
        } else {
            kept.emplace_back(found->second, session);
        }
    }
    // Places tie only when two sessions share an id; the stable sort then keeps them in their
    // given order.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [place, session] : kept) {
        fresh.push_back(session);
    }
    return fresh;
}

SessionFilter sessionFilter(const std::optional<std::string>& stored) {
    return stored && *stored == "unread" ? SessionFilter::unread : SessionFilter::all;
}

bool ListOrder::isUnread(const Session& session) {
    return session.status.isAsking() || session.readness() == Session::Readness::unread;
}

// Both filters have to accept the session; under `all` the unread test is skipped and the machine
// filter alone decides.
bool ListOrder::passes(const Session& session, SessionFilter filter, const MachineFilter& machine) {
    return (filter == SessionFilter::all || isUnread(session)) && machine.matches(session);
}

std::optional<std::vector<Session>> ListOrder::spotlight() const {
    if (!content.spotlight) {
        return std::nullopt;
    }
    std::vector<Session> cards;
    for (const auto& id : *content.spotlight) {
        // The limit counts cards found, not ids tried, so an id without a session takes no card's
        // place: x, a, b, c, d with x absent from `display` gives a, b, c.
        if (cards.size() == spotlightCards) {
            break;
        }
        const auto found = std::find_if(display.begin(), display.end(),
                                        [&](const Session& session) { return session.id == id; });
        if (found != display.end()) {
            cards.push_back(*found);
        }
    }
    if (cards.empty()) {
        return std::nullopt;
    }
    return cards;
}

// Pinned sessions follow the order of `content.pinned`, the rest keep display order: display a, b,
// c, d with d, b pinned gives d, b, a, c. Spotlight content gets the plain display order.
std::vector<const Session*> ListOrder::sorted() const {
    std::vector<const Session*> order;
    order.reserve(display.size());
    if (content.spotlight || content.pinned.empty()) {
        for (const auto& session : display) {
            order.push_back(&session);
        }
        return order;
    }
    const std::set<std::string> pinned(content.pinned.begin(), content.pinned.end());
    std::set<std::string> taken;
    for (const auto& id : content.pinned) {
        // An id pinned twice would otherwise put the same session in the list twice.
        if (taken.contains(id)) {
            continue;
        }
        const auto found = std::find_if(display.begin(), display.end(),
                                        [&](const Session& session) { return session.id == id; });
        if (found != display.end()) {
            order.push_back(&*found);
            taken.insert(id);
        }
    }
    for (const auto& session : display) {
        // A pinned id present in `display` was placed above, so skipping all pinned ids here loses
        // no session as long as ids in `display` are unique.
        if (!pinned.contains(session.id)) {
            order.push_back(&session);
        }
    }
    return order;
}

std::vector<Session> ListOrder::sortedRows() const {
    std::vector<Session> copies;
    for (const auto* session : sorted()) {
        copies.push_back(*session);
    }
    return copies;
}

std::vector<const Session*> ListOrder::rowPointers() const {
    // Spotlight cards bypass the filters and the held order. When none of the listed ids has a
    // session, control falls through to the ordinary list instead of returning no rows.
    if (content.spotlight) {
        std::vector<const Session*> cards;
        for (const auto& id : *content.spotlight) {
            if (cards.size() == spotlightCards) {
                break;
            }
            const auto found =
                std::find_if(display.begin(), display.end(),
                             [&](const Session& session) { return session.id == id; });
            if (found != display.end()) {
                cards.push_back(&*found);
            }
        }
        if (!cards.empty()) {
            return cards;
        }
    }
    std::set<std::string> exempt(content.pinned.begin(), content.pinned.end());
    // Held ids are exempt from the filters so that a card does not vanish from the open list when
    // it stops matching, for example when an unread session becomes read.
    if (heldOrder) {
        exempt.insert(heldOrder->begin(), heldOrder->end());
    }
    std::vector<const Session*> kept;
    for (const auto* session : sorted()) {
        if (exempt.contains(session->id) || passes(*session, filter, machine)) {
            kept.push_back(session);
        }
    }
    // A session that is missing from the held order goes above the held ones here, even above
    // pinned sessions that are held.
    return heldOrder ? HeldListOrder::apply(kept, *heldOrder) : kept;
}

std::vector<Session> ListOrder::rows() const {
    std::vector<Session> copies;
    for (const auto* session : rowPointers()) {
        copies.push_back(*session);
    }
    return copies;
}

// Leaves `heldOrder` out of both the exemption and the sorting, so the result reflects only pins,
// filters and display order.
std::vector<std::string> ListOrder::openingOrder() const {
    const std::set<std::string> pinned(content.pinned.begin(), content.pinned.end());
    std::vector<std::string> order;
    for (const auto* session : sorted()) {
        if (pinned.contains(session->id) || passes(*session, filter, machine)) {
            order.push_back(session->id);
        }
    }
    return order;
}

// Passing `nullopt` as the holding set asks for each tile's kind as if nothing were held; every
// kind but `earlier` counts as live.
std::set<std::string> liveTileSet(const std::vector<Session>& display,
                                  const AnswerFeedback& feedback) {
    std::set<std::string> live;
    for (const auto& session : display) {
        if (DeckRows::kind(session, std::nullopt, feedback) != TileKind::earlier) {
            live.insert(session.id);
        }
    }
    return live;
}

}  // namespace brimlatch
