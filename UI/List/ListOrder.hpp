// Which sessions the panel's list shows and in what order: the store's
// display order with pinned sessions first, the unread and machine filters,
// a spotlight of a few cards, and the held order that keeps cards from
// jumping while the user looks at the open list.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Core/Session/Session.hpp"
#include "Core/Store/MachineFilter.hpp"
#include "Core/Store/SessionFilter.hpp"

namespace brimlatch {

class AnswerFeedback;

namespace HeldListOrder {

/// Sessions absent from `held` first, in their given order, then the others
/// in the order `held` gives them (an id's first place counts). Held ids
/// without a session are ignored.
std::vector<Session> apply(const std::vector<Session>& sessions,
                           const std::vector<std::string>& held);
/// The same over sessions held elsewhere.
std::vector<const Session*> apply(const std::vector<const Session*>& sessions,
                                  const std::vector<std::string>& held);

}  // namespace HeldListOrder

/// What the sheet asks the list for: the whole list with some sessions
/// pinned on top, or a spotlight of a few sessions.
struct ListContent {
    /// Absent for the whole list.
    std::optional<std::vector<std::string>> spotlight;
    std::vector<std::string> pinned;

    static ListContent list(std::vector<std::string> pinned = {}) {
        return {std::nullopt, std::move(pinned)};
    }
    static ListContent spotlightOf(std::vector<std::string> ids) { return {std::move(ids), {}}; }
};

/// "sessionFilter" read as the list reads it: only "unread" is the unread
/// filter.
SessionFilter sessionFilter(const std::optional<std::string>& stored);

/// One evaluation of the list's order over the store's display sessions.
struct ListOrder {
    ListOrder(const std::vector<Session>& display, ListContent content,
              SessionFilter filter = SessionFilter::all, MachineFilter machine = {},
              std::optional<std::vector<std::string>> heldOrder = std::nullopt)
        : display(display),
          content(std::move(content)),
          filter(filter),
          machine(std::move(machine)),
          heldOrder(std::move(heldOrder)) {}

    const std::vector<Session>& display;
    ListContent content;
    SessionFilter filter = SessionFilter::all;
    MachineFilter machine;
    std::optional<std::vector<std::string>> heldOrder;

    /// Whether a session asks the user or has an unread finish or failure.
    static bool isUnread(const Session& session);
    static bool passes(const Session& session, SessionFilter filter, const MachineFilter& machine);

    /// A spotlight shows at most this many cards.
    static constexpr std::size_t spotlightCards = 3;

    /// The spotlight's cards: its listed sessions in the listed order, at
    /// most three; only for spotlight content that still finds a card.
    std::optional<std::vector<Session>> spotlight() const;
    /// The display order with the pinned sessions first.
    std::vector<Session> sortedRows() const;
    /// The sessions the list shows: the spotlight's cards, else the matching
    /// sessions (held and pinned ones always), in the held order when held.
    std::vector<Session> rows() const;
    /// The same, pointing into `display`, valid as long as it is.
    std::vector<const Session*> rowPointers() const;
    /// The order taken when the list opens: matching or pinned sessions.
    std::vector<std::string> openingOrder() const;

  private:
    std::vector<const Session*> sorted() const;
};

/// The ids of the sessions whose deck tile, without any hold, is live.
std::set<std::string> liveTileSet(const std::vector<Session>& display,
                                  const AnswerFeedback& feedback);

}  // namespace brimlatch
