/*
 * Builds a program status from a JSON object, where the state alone decides whether there is one.
 * The other texts are optional and trimmed, and one of only whitespace counts as absent.
 */
#include "Core/Payload/HerdrProgramStatus.hpp"

#include <nlohmann/json.hpp>

#include "Core/Coding/PayloadValue.hpp"
#include "Core/Text/Unicode.hpp"

namespace brimlatch {

namespace {
std::optional<std::string> trimmed(const nlohmann::json& object, const char* key) {
    const std::string* text = payload::text(object, key);
    if (text == nullptr)
        return std::nullopt;
    std::string_view value = unicode::trimmedWhitespaceAndNewlines(*text);
    if (value.empty())
        return std::nullopt;
    return std::string(value);
}
}  // namespace

std::optional<HerdrProgramStatus> HerdrProgramStatus::fromJSON(const nlohmann::json& json) {
    const std::string* state = payload::text(json, "state");
    if (state == nullptr || state->empty())
        return std::nullopt;
    // The values fill the struct by position, so their order must follow the field declarations;
    // "msg" lands in `message`.
    return HerdrProgramStatus{*state, trimmed(json, "app"), trimmed(json, "kind"),
                              trimmed(json, "msg"), trimmed(json, "title")};
}

}  // namespace brimlatch
