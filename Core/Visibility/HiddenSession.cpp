/*
 * Converts hidden and shown session records to and from JSON, using the same keys in both
 * directions. Decoding fills a local value and assigns it as the last step, so a read that throws
 * partway leaves the caller's object as it was. A key changed on one side must change on the
 * other, or saved records no longer load.
 */
#include "Core/Visibility/HiddenSession.hpp"

#include "Core/Coding/Coding.hpp"

namespace brimlatch {

void to_json(nlohmann::json& j, const HiddenSession& value) {
    j = nlohmann::json::object();
    coding::put(j, "id", value.id);
    coding::put(j, "title", value.title);
    coding::put(j, "folder", value.folder);
    coding::put(j, "hiddenAt", value.hiddenAt);
}

void from_json(const nlohmann::json& j, HiddenSession& value) {
    const auto& object = coding::object(j, "a hidden session");
    HiddenSession decoded;
    decoded.id = coding::required<std::string>(object, "id");
    decoded.title = coding::required<std::string>(object, "title");
    // A session may have had no known folder when it was hidden, so this field may be absent.
    decoded.folder = coding::optional<std::string>(object, "folder");
    decoded.hiddenAt = coding::required<Date>(object, "hiddenAt");
    value = std::move(decoded);
}

void to_json(nlohmann::json& j, const ShownSession& value) {
    j = nlohmann::json::object();
    j["id"] = value.id;
    j["rule"] = value.rule;
}

void from_json(const nlohmann::json& j, ShownSession& value) {
    const auto& object = coding::object(j, "a shown session");
    ShownSession decoded;
    decoded.id = coding::required<std::string>(object, "id");
    decoded.rule = coding::required<UUID>(object, "rule");
    value = std::move(decoded);
}

}  // namespace brimlatch
