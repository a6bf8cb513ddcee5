// An agent's structured questions: the options offered, one question, and the
// set of questions a session waits on, with reading them from a question
// tool's input and turning the user's selections back into answers.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace brimlatch {

/// One answer option of an agent question.
struct QuestionOption {
    std::string label;
    std::optional<std::string> detail;

    friend bool operator==(const QuestionOption&, const QuestionOption&) = default;
};

struct AgentQuestion {
    std::string question;
    std::vector<QuestionOption> options;  // may be empty
    std::optional<std::string> header;
    bool multiSelect = false;

    friend bool operator==(const AgentQuestion&, const AgentQuestion&) = default;

    /// One question object of a question tool's input; nothing without a
    /// "question" text. Never throws.
    static std::optional<AgentQuestion> parseOne(const nlohmann::json& object);
};

/// The question(s) a session waits on.
struct AgentInquiry {
    std::vector<AgentQuestion> questions;
    /// True when the turn closed on this question (built by the card from the
    /// turn's final words); absent for questions read from a tool's input.
    std::optional<bool> closesTurn;

    friend bool operator==(const AgentInquiry&, const AgentInquiry&) = default;

    /// Reads the "questions" of a question tool's input object; nothing when
    /// no question can be read. Never throws.
    static std::optional<AgentInquiry> parse(const nlohmann::json& fromToolInput);

    /// Answers keyed by question text from one list of selected option
    /// indexes per question; nothing unless every question has a valid choice.
    std::optional<std::map<std::string, std::string>> answers(
        const std::vector<std::vector<std::int64_t>>& forSelections) const;

    /// Every question has at least one option, so the notch can answer it.
    bool isAnswerableInNotch() const;
};

void to_json(nlohmann::json& j, const QuestionOption& value);
void from_json(const nlohmann::json& j, QuestionOption& value);
void to_json(nlohmann::json& j, const AgentQuestion& value);
void from_json(const nlohmann::json& j, AgentQuestion& value);
void to_json(nlohmann::json& j, const AgentInquiry& value);
void from_json(const nlohmann::json& j, AgentInquiry& value);

std::size_t hashValue(const QuestionOption& value);
std::size_t hashValue(const AgentQuestion& value);
std::size_t hashValue(const AgentInquiry& value);

}  // namespace brimlatch

template <>
struct std::hash<brimlatch::QuestionOption> {
    std::size_t operator()(const brimlatch::QuestionOption& v) const { return hashValue(v); }
};
template <>
struct std::hash<brimlatch::AgentQuestion> {
    std::size_t operator()(const brimlatch::AgentQuestion& v) const { return hashValue(v); }
};
template <>
struct std::hash<brimlatch::AgentInquiry> {
    std::size_t operator()(const brimlatch::AgentInquiry& v) const { return hashValue(v); }
};
