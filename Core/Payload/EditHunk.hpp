// One replacement of a file edit: the text replaced and the text put in.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

namespace brimlatch {

struct EditHunk {
    std::string oldString;
    std::string newString;

    friend bool operator==(const EditHunk&, const EditHunk&) = default;
};

void to_json(nlohmann::json& j, const EditHunk& value);
void from_json(const nlohmann::json& j, EditHunk& value);

}  // namespace brimlatch
