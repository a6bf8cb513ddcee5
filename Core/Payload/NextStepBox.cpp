/*
 * Reads an agent's wrap-up input into a NextStepBox, stores and restores that box as JSON, and
 * hashes it. parse() is lenient: apart from a missing recap, an unusable field or action is left
 * out and the rest of the box is kept. Older key names serve as fallbacks for the current ones.
 * The JSON functions use a stricter form of their own, in which from_json() reads the keys that
 * to_json() writes. resultText() stands apart and extracts plain text from a tool response.
 */
#include "Core/Payload/NextStepBox.hpp"

#include <functional>

#include "Core/Coding/Coding.hpp"
#include "Core/Coding/PayloadValue.hpp"
#include "Core/Text/Unicode.hpp"

namespace brimlatch {

using nlohmann::json;

namespace {

// The first key whose value is a text that is not blank gives it, trimmed at
// both ends (inner white space kept).
std::optional<std::string> field(const json& input, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        if (const std::string* text = payload::text(input, key)) {
            auto trimmed = unicode::trimmedWhitespaceAndNewlines(*text);
            if (!trimmed.empty())
                return std::string(trimmed);
        }
    }
    return std::nullopt;
}

// Keeps two cases apart that action() treats differently: nothing when the key holds no text, and
// an empty string when the text is blank.
std::optional<std::string> trimmedText(const json& entry, const char* key) {
    const std::string* text = payload::text(entry, key);
    if (text == nullptr)
        return std::nullopt;
    return std::string(unicode::trimmedWhitespaceAndNewlines(*text));
}

// An "action" text decides the kind of entry by itself. If it is blank the entry is dropped, even
// when a usable "label" stands beside it.
std::optional<NextStepBox::Action> action(const json& entry) {
    if (auto name = trimmedText(entry, "action")) {
        if (name->empty())
            return std::nullopt;
        return NextStepBox::Action::app(std::move(*name));
    }
    auto label = trimmedText(entry, "label");
    if (!label || label->empty())
        return std::nullopt;
    // The label doubles as the message when "message" is missing or blank, so {"label": "Run
    // tests"} sends "Run tests".
    std::string text = *label;
    if (auto message = trimmedText(entry, "message"); message && !message->empty()) {
        text = std::move(*message);
    }
    // The label is tested even when a message replaces it: label "/help" with message "Show the
    // help" is dropped.
    if (!NextStepBox::isSendable(*label) || !NextStepBox::isSendable(text))
        return std::nullopt;
    return NextStepBox::Action::reply(std::move(*label), std::move(text));
}

// The older field could hold a flag or a text saying what is needed, so a text that is not blank
// counts as true. Numbers, null, arrays and objects count as false.
bool legacyNeedsUser(const json& value) {
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_string()) {
        return !unicode::trimmedWhitespaceAndNewlines(value.get_ref<const std::string&>()).empty();
    }
    return false;
}

// The old seed is shifted and added in before the XOR, so the result depends on the order in which
// values are combined.
void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace

// The recap is read first because a box cannot exist without one; "outcome" is used when "recap"
// is missing or blank.
std::optional<NextStepBox> NextStepBox::parse(const json& input, std::string id) {
    auto recap = field(input, {"recap", "outcome"});
    if (!recap)
        return std::nullopt;

    NextStepBox box;
    box.id = std::move(id);
    box.recap = std::move(*recap);
    // A boolean read from "blocked" wins, even when it is false. The older "needs_user" is looked
    // at when no boolean can be read there.
    if (auto blocked = payload::boolean(payload::member(input, "blocked"))) {
        box.blocked = *blocked;
    } else if (const json* needsUser = payload::member(input, "needs_user")) {
        box.blocked = legacyNeedsUser(*needsUser);
    }

    // "actions" wins whenever present, even when it is unusable.
    const json* list = payload::member(input, "actions");
    if (list == nullptr)
        list = payload::member(input, "next_actions");
    // A list of another shape leaves the actions empty, and the box is still returned with its
    // recap and question.
    if (payload::isArrayOfObjects(list)) {
        // Only the first two entries count; a dropped one does not let a
        // third in.
        std::size_t considered = 0;
        for (const json& entry : *list) {
            if (considered++ == 2)
                break;
            if (auto parsed = action(entry))
                box.actions.push_back(std::move(*parsed));
        }
    }
    box.ask = field(input, {"ask", "next_ask"});
    return box;
}

// App actions are skipped, so a pair's position here can differ from its action's position in
// `actions`.
std::vector<std::pair<std::string, std::string>> NextStepBox::replies() const {
    std::vector<std::pair<std::string, std::string>> result;
    for (const Action& a : actions) {
        if (const auto* reply = std::get_if<Action::Reply>(&a.value)) {
            result.emplace_back(reply->label, reply->text);
        }
    }
    return result;
}

// The first byte is compared as it stands, so text has to be trimmed beforehand, as action() does;
// with a space in front, a "/" would not be noticed.
bool NextStepBox::isSendable(std::string_view text) {
    if (text.empty() || text.front() == '/' || text.front() == '!')
        return false;
    for (std::size_t i = 0; i < text.size();) {
        auto scalar = unicode::decode(text, i);
        if (unicode::isFormat(scalar.value))
            return false;
        i += scalar.length;
    }
    return true;
}

// The table holds titles that the general rule would get wrong, since "create_pr" would read
// "Create pr". Names outside it go through that rule: "run_tests" reads "Run tests".
std::string NextStepBox::appActionName(std::string_view name) {
    static const std::pair<std::string_view, std::string_view> known[] = {
        {"commit", "Commit"},
        {"create_pr", "Create PR"},
        {"merge", "Merge"},
        {"fix_ci", "Fix CI"},
        {"address_comments", "Address comments"},
        {"resolve_conflicts", "Resolve conflicts"},
        {"verify", "Verify"},
        {"archive", "Archive"},
        {"new_session", "New session"},
    };
    for (const auto& [raw, title] : known) {
        if (raw == name)
            return std::string(title);
    }
    return unicode::capitalizedFirst(unicode::replacingAll(name, "_", " "));
}

namespace {

// An object's "content" is read in its place, one level deeper each time;
// beyond the payload depth limit nothing more is read.
std::optional<std::string> resultTextAt(const json& response, std::size_t depth) {
    if (depth > payload::maximumDepth)
        return std::nullopt;
    if (response.is_string())
        return response.get<std::string>();
    if (response.is_array()) {
        // One element that is not an object makes the whole array unusable, whereas an object of
        // another type is merely skipped below.
        if (!payload::isArrayOfObjects(&response))
            return std::nullopt;
        std::optional<std::string> joined;
        for (const json& part : response) {
            const std::string* type = payload::text(part, "type");
            const std::string* text = payload::text(part, "text");
            if (type == nullptr || *type != "text" || text == nullptr)
                continue;
            // Testing the optional and not the string's length keeps an empty first text as a line
            // of its own: "" and "b" give "\nb".
            if (joined) {
                *joined += '\n';
                *joined += *text;
            } else {
                joined = *text;
            }
        }
        return joined;
    }
    if (response.is_object()) {
        if (const json* content = payload::member(response, "content")) {
            // When "content" yields no text the object's own "text" is tried, so {"content": [],
            // "text": "ok"} gives "ok".
            if (auto text = resultTextAt(*content, depth + 1))
                return text;
        }
        if (const std::string* text = payload::text(response, "text"))
            return *text;
    }
    return std::nullopt;
}

}  // namespace

// Null, numbers and booleans match none of the accepted shapes and give nothing.
std::optional<std::string> NextStepBox::resultText(const json& response) {
    return resultTextAt(response, 0);
}

// The key names here, including "_0" for the app's single value, are the ones from_json() looks
// up, so both must change together.
void to_json(json& j, const NextStepBox::Action& value) {
    if (const auto* reply = std::get_if<NextStepBox::Action::Reply>(&value.value)) {
        j = coding::caseObject("reply", json{{"label", reply->label}, {"text", reply->text}});
    } else {
        const auto& app = std::get<NextStepBox::Action::App>(value.value);
        j = coding::caseObject("app", json{{"_0", app.name}});
    }
}

void from_json(const json& j, NextStepBox::Action& value) {
    const json* body = nullptr;
    // The result is the position in the list of names, so that list and the case numbers must stay
    // in the same order.
    switch (coding::caseOf(j, {"reply", "app"}, &body)) {
        case 0:
            value = NextStepBox::Action::reply(coding::required<std::string>(*body, "label"),
                                               coding::required<std::string>(*body, "text"));
            break;
        default:
            value = NextStepBox::Action::app(coding::required<std::string>(*body, "_0"));
            break;
    }
}

void to_json(json& j, const NextStepBox& value) {
    j = json::object();
    coding::put(j, "id", value.id);
    coding::put(j, "recap", value.recap);
    coding::put(j, "ask", value.ask);
    coding::put(j, "blocked", value.blocked);
    // The array is written even when it is empty, because from_json() requires "actions".
    json actions = json::array();
    for (const auto& action : value.actions)
        actions.push_back(action);
    j["actions"] = std::move(actions);
}

void from_json(const json& j, NextStepBox& value) {
    coding::object(j, "a next-step box");
    // Everything is read into a local box first, so `value` keeps its old content if one of the
    // reads throws.
    NextStepBox box;
    box.id = coding::required<std::string>(j, "id");
    box.recap = coding::required<std::string>(j, "recap");
    box.ask = coding::optional<std::string>(j, "ask");
    box.blocked = coding::required<bool>(j, "blocked");
    box.actions = coding::required<std::vector<NextStepBox::Action>>(j, "actions");
    value = std::move(box);
}

// Starting from the variant's index keeps a reply and an app action apart. The fields hashed are
// those that operator== compares, so equal actions have equal hashes.
std::size_t hashValue(const NextStepBox::Action& value) {
    std::hash<std::string> text;
    std::size_t seed = value.value.index();
    if (const auto* reply = std::get_if<NextStepBox::Action::Reply>(&value.value)) {
        combine(seed, text(reply->label));
        combine(seed, text(reply->text));
    } else {
        combine(seed, text(std::get<NextStepBox::Action::App>(value.value).name));
    }
    return seed;
}

std::size_t hashValue(const NextStepBox& value) {
    std::hash<std::string> text;
    std::size_t seed = text(value.id);
    combine(seed, text(value.recap));
    // A missing question mixes in a fixed value, so the number of combined values before the
    // actions does not vary.
    combine(seed, value.ask ? text(*value.ask) : 0x5a17);
    combine(seed, value.blocked ? 1 : 2);
    for (const auto& action : value.actions)
        combine(seed, hashValue(action));
    return seed;
}

}  // namespace brimlatch
