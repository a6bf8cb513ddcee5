// One helper (sub-agent) a turn started, with its state and what it is doing
// or what it found.
#pragma once

#include <optional>
#include <string>

namespace brimlatch {

struct Helper {
    enum class State { running, done, failed };

    /// The starting call's identifier, or its entry's id text.
    std::string id;
    /// What the helper was asked to do.
    std::string job;
    std::optional<std::string> type;
    State state = State::running;
    /// What a running helper is doing now.
    std::optional<std::string> activity;
    /// The first line of a finished helper's output.
    std::optional<std::string> result;
    /// Seconds a finished helper ran.
    std::optional<double> duration;

    friend bool operator==(const Helper&, const Helper&) = default;
};

}  // namespace brimlatch
