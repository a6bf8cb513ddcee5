// One mark per agent brand for the collapsed bar and the edge strip: how many
// of that brand's sessions wait for the user, and the most urgent reason.
#pragma once

#include <optional>
#include <vector>

#include "Core/Agents/AgentKind.hpp"

namespace brimlatch {

struct Session;

/// Why a session waits, least urgent first.
enum class WaitingKind { finish = 0, failure = 1, question = 2, approval = 3 };

/// What a session waits for now, or nothing when it does not wait.
std::optional<WaitingKind> waitingKind(const Session& session);

struct AgentGroup {
    std::optional<AgentBrand> brand;
    int waitingCount = 0;
    /// The most urgent kind among the waiting sessions.
    std::optional<WaitingKind> waitingKind;
    friend bool operator==(const AgentGroup&, const AgentGroup&) = default;
};

namespace AgentGrouping {

/// Every brand in declaration order, then no brand.
const std::vector<std::optional<AgentBrand>>& order();

/// A group for each brand that has sessions, in `order()`.
std::vector<AgentGroup> groups(const std::vector<Session>& sessions);

}  // namespace AgentGrouping
}  // namespace brimlatch
