// The lines changed in one file during a turn; a session keeps one per path.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace brimlatch {

struct FileChange {
    /// The file's path as the agent gave it; changes are told apart by it.
    std::string path;
    std::int64_t added = 0;
    std::int64_t removed = 0;

    friend bool operator==(const FileChange&, const FileChange&) = default;

    /// `files` with `change` added in: counts add up on the first element of
    /// the same path, otherwise the change is appended (first-seen order kept).
    static std::vector<FileChange> merging(const FileChange& change, std::vector<FileChange> into);
};

void to_json(nlohmann::json& j, const FileChange& value);
void from_json(const nlohmann::json& j, FileChange& value);

}  // namespace brimlatch
