// Counting the lines a file edit adds and removes, from a unified diff or
// from the old and new texts of a replacement.
#pragma once

#include <cstdint>
#include <string_view>

namespace brimlatch {

namespace LineDelta {

struct Counts {
    std::int64_t added = 0;
    std::int64_t removed = 0;
    friend bool operator==(const Counts&, const Counts&) = default;
};

/// "+" lines add and "-" lines remove; a file's "+++"/"---" header lines
/// (before its first hunk), hunk headers and context lines count nothing.
Counts count(std::string_view unifiedDiff);

/// Lines of `newText` not matched in `oldText` are added, and the other way
/// round removed. The common start and end are skipped first; a middle larger
/// than 250,000 line pairs counts as wholly replaced.
Counts count(std::string_view oldText, std::string_view newText);

}  // namespace LineDelta

}  // namespace brimlatch
