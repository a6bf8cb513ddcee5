// The short note a card shows the moment the user answers from the notch:
// what was answered (or how many, for a bulk answer), before the agent has
// confirmed anything.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "Actions/Answers/ActionDispatcher.hpp"
#include "Core/Coding/UUID.hpp"
#include "Core/Session/PendingAsk.hpp"

namespace brimlatch {

struct AnswerReceipt {
    /// The receipt's colour.
    enum class Kind { allowed, denied };

    UUID id;
    Kind kind = Kind::allowed;
    std::string text;
    /// The request the answer was about.
    std::optional<PendingAsk> ask;
    /// Where that request stood among the session's pending ones, and how
    /// many there were.
    int pagerIndex = 0;
    int pagerCount = 0;
    std::chrono::milliseconds lifetime{0};
    /// Other requests still wait: the card hands over to the next one when
    /// the receipt expires.
    bool handsOver = false;

    friend bool operator==(const AnswerReceipt&, const AnswerReceipt&) = default;

    static Kind kindOf(const ActionDispatcher::Control& control);
    /// The text of a single answer about a request with this summary.
    static std::string words(const ActionDispatcher::Control& control, const std::string& summary);
    /// The text of a bulk answer.
    static std::string words(const ActionDispatcher::Control& control, int answered,
                             int alreadyAnswered, bool sessionGrant);
};

}  // namespace brimlatch
