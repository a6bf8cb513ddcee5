// Sessions for the list's tests: one per status, with an update time that
// sets their place in the display order, on this machine or another.
#pragma once

#include <optional>
#include <string>

#include "Core/Session/Session.hpp"
#include "tests/Support/SessionFixtures.hpp"

namespace brimlatch::testing {

inline const Date listNow{800'000'000};

inline Session listSession(const std::string& id, SessionStatus status, double age = 0,
                           std::optional<std::string> machine = std::nullopt) {
    Session made;
    made.id = id;
    made.cwd = "/work/" + id.substr(id.find(':') + 1);
    made.status = std::move(status);
    made.machine = std::move(machine);
    made.terminal.tty = "pts/1";
    made.startedAt = listNow.adding(-age - 60);
    made.updatedAt = listNow.adding(-age);
    return made;
}

inline SessionStatus doneStatus() {
    return SessionStatus::Done{};
}

inline SessionStatus workingStatus() {
    return SessionStatus::Working{};
}

inline SessionStatus failedStatus() {
    return SessionStatus::Failed{HostFailure{}};
}

/// A finish the user has already read.
inline Session seen(Session made) {
    made.doneSeenAt = listNow;
    return made;
}

/// Waiting on a question asked at the end of the turn, or in its middle.
inline SessionStatus turnQuestion(bool closesTurn) {
    AgentQuestion asked;
    asked.question = "Ship it?";
    return SessionStatus::waitingForInput(AgentInquiry{{asked}, closesTurn});
}

}  // namespace brimlatch::testing
