/*
 * Turns a question tool's JSON input into questions, and the user's selected option indexes into
 * answer texts. Reading that input is lenient: unusable parts are skipped, and only a missing
 * question text or question list gives nothing. The to_json and from_json pairs handle a second,
 * stricter form with its own keys, which is not the tool's input. The hashes at the end cover the
 * same fields as the defaulted equality, so equal values hash alike.
 */
#include "Core/Payload/AgentQuestion.hpp"

#include <algorithm>
#include <functional>

#include "Core/Coding/Coding.hpp"

namespace brimlatch {

using nlohmann::json;

namespace {

// The shifted copies of the seed make the result depend on order, so the same options in another
// order normally hash differently, as equality also requires.
void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// An absent text gets a fixed number of its own, because equality tells an absent text from an
// empty one.
std::size_t hashText(const std::optional<std::string>& text) {
    return text ? std::hash<std::string>{}(*text) : 0x51ed27;
}

// The pointer refers into `obj`, so it must not outlive the JSON value; a missing key and a value
// of another type both give null.
const std::string* textAt(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_string())
        return nullptr;
    return it->get_ptr<const std::string*>();
}

// An empty array passes, since all_of holds for no elements.
bool isArrayOfObjects(const json& j) {
    return j.is_array() &&
           std::all_of(j.begin(), j.end(), [](const json& e) { return e.is_object(); });
}

}  // namespace

std::optional<AgentQuestion> AgentQuestion::parseOne(const json& object) {
    if (!object.is_object())
        return std::nullopt;
    const std::string* question = textAt(object, "question");
    if (!question)
        return std::nullopt;

    AgentQuestion result;
    result.question = *question;
    auto options = object.find("options");
    // One element that is not an object discards the whole option list, but the question itself is
    // kept with no options. An object without a "label" costs only that option.
    if (options != object.end() && isArrayOfObjects(*options)) {
        for (const auto& option : *options) {
            const std::string* label = textAt(option, "label");
            if (!label)
                continue;  // also skips the empty object
            QuestionOption parsed{*label, std::nullopt};
            // The tool calls this text "description"; the to_json form below calls it "detail".
            if (const std::string* detail = textAt(option, "description"))
                parsed.detail = *detail;
            result.options.push_back(std::move(parsed));
        }
    }
    if (const std::string* header = textAt(object, "header"))
        result.header = *header;
    auto multi = object.find("multiSelect");
    // The type is tested before get, which would throw for a non-boolean; anything but a true
    // boolean counts as single choice.
    result.multiSelect = multi != object.end() && multi->is_boolean() && multi->get<bool>();
    return result;
}

std::optional<AgentInquiry> AgentInquiry::parse(const json& fromToolInput) {
    if (!fromToolInput.is_object())
        return std::nullopt;
    auto questions = fromToolInput.find("questions");
    if (questions == fromToolInput.end() || !isArrayOfObjects(*questions))
        return std::nullopt;
    AgentInquiry inquiry;
    for (const auto& element : *questions) {
        // A question that cannot be read is left out, so positions in `questions` can differ from
        // those in the input array. The selections given to answers follow the positions here.
        if (auto question = AgentQuestion::parseOne(element)) {
            inquiry.questions.push_back(std::move(*question));
        }
    }
    if (inquiry.questions.empty())
        return std::nullopt;
    return inquiry;
}

std::optional<std::map<std::string, std::string>> AgentInquiry::answers(
    const std::vector<std::vector<std::int64_t>>& forSelections) const {
    // Selections are matched to questions by position, so the counts must agree. With no questions
    // and no selections the result is an empty map, not nothing.
    if (forSelections.size() != questions.size())
        return std::nullopt;
    std::map<std::string, std::string> result;
    for (std::size_t i = 0; i < questions.size(); ++i) {
        const AgentQuestion& question = questions[i];
        std::vector<std::int64_t> picked = forSelections[i];
        if (picked.empty())
            return std::nullopt;
        // Sorting puts the labels in the order the options were offered, whatever order they were
        // picked in: picks 2 and 0 from A, B, C give "A, C".
        std::sort(picked.begin(), picked.end());
        std::string joined;
        bool first = true;
        for (std::int64_t index : picked) {
            // One index out of range rejects the answers to all questions. The sign is tested
            // before the cast to an unsigned index below.
            if (index < 0 || index >= static_cast<std::int64_t>(question.options.size())) {
                return std::nullopt;
            }
            if (!first)
                joined += ", ";
            first = false;
            joined += question.options[static_cast<std::size_t>(index)].label;
        }
        result[question.question] = std::move(joined);
    }
    return result;
}

bool AgentInquiry::isAnswerableInNotch() const {
    return !questions.empty() &&
           std::all_of(questions.begin(), questions.end(),
                       [](const AgentQuestion& q) { return !q.options.empty(); });
}

void to_json(json& j, const QuestionOption& value) {
    j = json::object();
    coding::put(j, "label", value.label);
    coding::put(j, "detail", value.detail);
}

void from_json(const json& j, QuestionOption& value) {
    coding::object(j, "QuestionOption");
    value.label = coding::required<std::string>(j, "label");
    value.detail = coding::optional<std::string>(j, "detail");
}

void to_json(json& j, const AgentQuestion& value) {
    j = json::object();
    coding::put(j, "question", value.question);
    coding::put(j, "options", value.options);
    coding::put(j, "header", value.header);
    coding::put(j, "multiSelect", value.multiSelect);
}

void from_json(const json& j, AgentQuestion& value) {
    coding::object(j, "AgentQuestion");
    value.question = coding::required<std::string>(j, "question");
    value.options = coding::required<std::vector<QuestionOption>>(j, "options");
    value.header = coding::optional<std::string>(j, "header");
    value.multiSelect = coding::required<bool>(j, "multiSelect");
}

void to_json(json& j, const AgentInquiry& value) {
    j = json::object();
    coding::put(j, "questions", value.questions);
    coding::put(j, "closesTurn", value.closesTurn);
}

void from_json(const json& j, AgentInquiry& value) {
    coding::object(j, "AgentInquiry");
    value.questions = coding::required<std::vector<AgentQuestion>>(j, "questions");
    value.closesTurn = coding::optional<bool>(j, "closesTurn");
}

std::size_t hashValue(const QuestionOption& value) {
    std::size_t seed = std::hash<std::string>{}(value.label);
    combine(seed, hashText(value.detail));
    return seed;
}

std::size_t hashValue(const AgentQuestion& value) {
    std::size_t seed = std::hash<std::string>{}(value.question);
    for (const auto& option : value.options)
        combine(seed, hashValue(option));
    combine(seed, hashText(value.header));
    // False mixes in 2, not 0, so both settings contribute a nonzero value.
    combine(seed, value.multiSelect ? 1 : 2);
    return seed;
}

std::size_t hashValue(const AgentInquiry& value) {
    std::size_t seed = value.questions.size();
    for (const auto& question : value.questions)
        combine(seed, hashValue(question));
    // The three numbers keep absent, false and true apart, as equality does.
    combine(seed, value.closesTurn ? (*value.closesTurn ? 3 : 4) : 5);
    return seed;
}

}  // namespace brimlatch
