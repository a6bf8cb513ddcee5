// The facts a session card needs, read from one terminal of a Herdr core:
// Herdr tracks which agent program runs in each terminal and that program's
// own status, so these cards need no hook or transcript.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Agents/AgentKind.hpp"
#include "Core/Payload/HerdrCoreTerminal.hpp"
#include "Core/Session/HostFailure.hpp"
#include "Core/Session/HostPrompt.hpp"
#include "Core/Session/SessionStatus.hpp"
#include "Shared/Text/Date.hpp"

namespace brimlatch {

struct HerdrStatusCard {
    /// An agent program as shown on a card.
    struct Program {
        std::string name;
        std::optional<AgentBrand> brand;
        friend bool operator==(const Program&, const Program&) = default;
    };

    /// The row of a child terminal shown under its parent's card.
    struct SubAgent {
        std::string address;
        std::string name;
        std::optional<std::string> activity;  // always set when built here
        std::optional<Date> startedAt;
        friend bool operator==(const SubAgent&, const SubAgent&) = default;

        static SubAgent make(const HerdrCoreTerminal& terminal, const Program& program);
    };

    std::string id;  // "herdr:" + core identifier + "/" + terminal address
    std::string address;
    std::string coreSocket;
    std::string name;
    std::optional<AgentBrand> brand;
    std::optional<std::string> machine;
    std::string cwd;
    std::optional<std::string> title;
    SessionStatus status;
    std::optional<std::string> activity;
    std::optional<HostRequest> ask;
    std::optional<HostFailure> failure;
    std::optional<Date> startedAt;
    std::optional<std::string> parent;
    std::vector<SubAgent> subAgents;  // filled by the monitor

    friend bool operator==(const HerdrStatusCard&, const HerdrStatusCard&) = default;

    /// The card of a live terminal that has a program status; nothing otherwise.
    static std::optional<HerdrStatusCard> make(const HerdrCoreTerminal& terminal,
                                               std::string_view coreID,
                                               std::string_view coreSocket);

    /// The program identifiers Herdr reports, with their names and brands.
    static const std::map<std::string, Program, std::less<>>& programs();

    /// The program running in a terminal, by its status's "app".
    static Program program(const HerdrCoreTerminal& terminal);
};

}  // namespace brimlatch
