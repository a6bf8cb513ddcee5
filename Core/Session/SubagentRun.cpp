/*
 * Saves a helper run as a JSON object and reads it back, with id, name and startedAt required and
 * the other members optional.
 */
#include "Core/Session/SubagentRun.hpp"

#include "Core/Coding/Coding.hpp"

namespace brimlatch {

// The keys must stay the same as in from_json, or a saved run no longer reads back; assigning a
// new object drops whatever j held.
void to_json(nlohmann::json& j, const SubagentRun& value) {
    j = nlohmann::json::object();
    coding::put(j, "id", value.id);
    coding::put(j, "name", value.name);
    coding::put(j, "activity", value.activity);
    coding::put(j, "startedAt", value.startedAt);
    coding::put(j, "number", value.number);
    coding::put(j, "job", value.job);
}

void from_json(const nlohmann::json& j, SubagentRun& value) {
    coding::object(j, "SubagentRun");
    value.id = coding::required<std::string>(j, "id");
    value.name = coding::required<std::string>(j, "name");
    value.activity = coding::optional<std::string>(j, "activity");
    value.startedAt = coding::required<Date>(j, "startedAt");
    value.number = coding::optional<std::int64_t>(j, "number");
    value.job = coding::optional<std::string>(j, "job");
}

}  // namespace brimlatch
