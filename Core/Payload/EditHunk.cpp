/*
 * Writes an edit hunk as a JSON object with its old and new text, and reads it back with both
 * texts as required fields.
 */
#include "Core/Payload/EditHunk.hpp"

#include "Core/Coding/Coding.hpp"

namespace brimlatch {

void to_json(nlohmann::json& j, const EditHunk& value) {
    j = {{"oldString", value.oldString}, {"newString", value.newString}};
}

void from_json(const nlohmann::json& j, EditHunk& value) {
    coding::object(j, "an edit hunk");
    value.oldString = coding::required<std::string>(j, "oldString");
    value.newString = coding::required<std::string>(j, "newString");
}

}  // namespace brimlatch
