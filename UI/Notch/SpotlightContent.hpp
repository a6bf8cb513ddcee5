// What a spotlight sheet shows: up to three named sessions as cards, and a
// tally of every other session for the row that opens the full list.
#pragma once

#include <string>
#include <vector>

#include "Core/Session/Session.hpp"
#include "Core/Store/MachineFilter.hpp"
#include "Core/Store/SessionFilter.hpp"

namespace brimlatch {

struct SpotlightContent {
    /// The sessions not among the cards, by what they call for.
    struct Tally {
        int waiting = 0;
        int failed = 0;    // unread only
        int finished = 0;  // unread only
        int working = 0;

        friend bool operator==(const Tally&, const Tally&) = default;
    };

    static constexpr std::size_t maxCards = 3;

    /// `sessions` in the store's display order.
    SpotlightContent(const std::vector<std::string>& ids, const std::vector<Session>& sessions,
                     SessionFilter filter, MachineFilter machine);

    std::vector<Session> cards;
    /// Every session given, before any filter.
    int total = 0;
    SessionFilter filter = SessionFilter::all;
    /// The sessions the full list would show; a spotlighted one always counts.
    int listCount = 0;
    Tally others;
    MachineFilter machine;

    /// The row's title and accessible label.
    std::string label() const;

    friend bool operator==(const SpotlightContent&, const SpotlightContent&) = default;
};

}  // namespace brimlatch
