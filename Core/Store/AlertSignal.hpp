// What the session store tells the rest of the application: a session asks,
// finished, failed, started, or nothing asks any more.
#pragma once

#include <optional>
#include <string>

namespace brimlatch {

struct AlertSignal {
    enum class Kind { attention, doneFlash, failed, sessionStarted, cleared };

    Kind kind = Kind::cleared;
    /// The session the signal is about; absent only for `cleared`.
    std::optional<std::string> sessionID;

    static AlertSignal attention(std::string id) { return {Kind::attention, std::move(id)}; }
    static AlertSignal doneFlash(std::string id) { return {Kind::doneFlash, std::move(id)}; }
    static AlertSignal failed(std::string id) { return {Kind::failed, std::move(id)}; }
    static AlertSignal sessionStarted(std::string id) {
        return {Kind::sessionStarted, std::move(id)};
    }
    static AlertSignal cleared() { return {Kind::cleared, std::nullopt}; }

    /// The case with its session, e.g. `attention(sessionID: "claude:1")`.
    std::string description() const;

    friend bool operator==(const AlertSignal&, const AlertSignal&) = default;
};

const char* caseName(AlertSignal::Kind kind);

}  // namespace brimlatch
