/*
 * Keeps a running total of changed lines per file and converts each record to and from JSON.
 * Reading requires all three fields, so a record is never filled in with assumed zero counts.
 */
#include "Core/Session/FileChange.hpp"

#include <algorithm>

#include "Core/Coding/Coding.hpp"
#include "Core/Session/SaturatingCount.hpp"

namespace brimlatch {

// The list is taken by value, so a caller that passes a copy keeps its own list. Merging a.txt +2
// -1 into [a.txt +3 -0, b.txt +1 -1] gives a.txt +5 -1 and leaves b.txt alone.
std::vector<FileChange> FileChange::merging(const FileChange& change,
                                            std::vector<FileChange> into) {
    auto it = std::find_if(into.begin(), into.end(),
                           [&](const FileChange& file) { return file.path == change.path; });
    if (it == into.end()) {
        into.push_back(change);
    } else {
        // Plain addition of two int64 counts could overflow, which is undefined behaviour in C++,
        // so the sums go through saturatingSum.
        it->added = saturatingSum(it->added, change.added);
        it->removed = saturatingSum(it->removed, change.removed);
    }
    return into;
}

void to_json(nlohmann::json& j, const FileChange& value) {
    j = nlohmann::json::object();
    coding::put(j, "path", value.path);
    coding::put(j, "added", value.added);
    coding::put(j, "removed", value.removed);
}

void from_json(const nlohmann::json& j, FileChange& value) {
    coding::object(j, "FileChange");
    value.path = coding::required<std::string>(j, "path");
    value.added = coding::required<std::int64_t>(j, "added");
    value.removed = coding::required<std::int64_t>(j, "removed");
}

}  // namespace brimlatch
