#include "Ingestion/Transcripts/LineDelta.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Core/Session/SaturatingCount.hpp"

namespace brimlatch::LineDelta {

namespace {

// The parts between line feeds, empty ones kept; an empty text has none.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> result;
    if (text.empty()) {
        return result;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t feed = text.find('\n', start);
        if (feed == std::string_view::npos) {
            result.push_back(text.substr(start));
            return result;
        }
        result.push_back(text.substr(start, feed - start));
        start = feed + 1;
    }
}

// Length of the longest common subsequence, in two rows of counters.
std::int64_t commonLines(const std::string_view* a, std::size_t n, const std::string_view* b,
                         std::size_t m) {
    if (n == 0 || m == 0) {
        return 0;
    }
    std::vector<std::int64_t> previous(m + 1, 0);
    std::vector<std::int64_t> current(m + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < m; ++j) {
            current[j + 1] = b[j] == a[i] ? previous[j] + 1 : std::max(previous[j + 1], current[j]);
        }
        std::swap(previous, current);
    }
    return previous[m];
}

// The old and new line counts of a hunk header "@@ -a,b +c,d @@" (a count
// left out is 1); nothing when the header does not give them.
std::optional<std::pair<std::int64_t, std::int64_t>> hunkCounts(std::string_view header) {
    const auto rangeLength = [&header](char sign) -> std::optional<std::int64_t> {
        const std::size_t at = header.find(std::string{' ', sign});
        if (at == std::string_view::npos) {
            return std::nullopt;
        }
        std::size_t i = at + 2;
        const auto digits = [&header, &i]() -> std::optional<std::int64_t> {
            const std::size_t first = i;
            std::int64_t value = 0;
            while (i < header.size() && header[i] >= '0' && header[i] <= '9') {
                if (value > 1'000'000'000'000) {
                    return std::nullopt;
                }
                value = value * 10 + (header[i] - '0');
                ++i;
            }
            return i == first ? std::nullopt : std::optional<std::int64_t>(value);
        };
        if (!digits()) {
            return std::nullopt;
        }
        if (i < header.size() && header[i] == ',') {
            ++i;
            return digits();
        }
        return 1;
    };
    const auto oldLines = rangeLength('-');
    const auto newLines = rangeLength('+');
    if (!oldLines || !newLines) {
        return std::nullopt;
    }
    return std::pair{*oldLines, *newLines};
}

}  // namespace

Counts count(std::string_view unifiedDiff) {
    Counts counts;
    // "---" and "+++" name the files only in a file's header, before its
    // first hunk; inside a hunk they are a removed "-- comment" or an added
    // "++i;". A hunk header's line counts tell where the hunk ends, so a
    // second file's header is told from hunk lines too.
    enum class Place { header, countedHunk, openHunk };
    Place place = Place::header;
    std::int64_t oldLeft = 0;
    std::int64_t newLeft = 0;
    std::size_t start = 0;
    while (start <= unifiedDiff.size()) {
        std::size_t feed = unifiedDiff.find('\n', start);
        if (feed == std::string_view::npos) {
            feed = unifiedDiff.size();
        }
        const std::string_view line = unifiedDiff.substr(start, feed - start);
        start = feed + 1;
        if (line.starts_with("diff ")) {
            place = Place::header;
            continue;
        }
        if (line.starts_with("@@")) {
            if (const auto counts = hunkCounts(line)) {
                place = Place::countedHunk;
                oldLeft = counts->first;
                newLeft = counts->second;
            } else {
                place = Place::openHunk;
            }
            continue;
        }
        if (place == Place::header && (line.starts_with("+++") || line.starts_with("---"))) {
            continue;
        }
        if (line.starts_with('+')) {
            counts.added = incremented(counts.added);
            --newLeft;
        } else if (line.starts_with('-')) {
            counts.removed = incremented(counts.removed);
            --oldLeft;
        } else if (!line.starts_with('\\')) {
            --oldLeft;
            --newLeft;
        }
        if (place == Place::countedHunk && oldLeft <= 0 && newLeft <= 0) {
            place = Place::header;
        }
    }
    return counts;
}

Counts count(std::string_view oldText, std::string_view newText) {
    const std::vector<std::string_view> a = lines(oldText);
    const std::vector<std::string_view> b = lines(newText);
    const std::size_t shorter = std::min(a.size(), b.size());
    std::size_t prefix = 0;
    while (prefix < shorter && a[prefix] == b[prefix]) {
        ++prefix;
    }
    std::size_t suffix = 0;
    while (suffix < shorter - prefix && a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix]) {
        ++suffix;
    }
    const std::size_t n = a.size() - prefix - suffix;
    const std::size_t m = b.size() - prefix - suffix;
    // n and m are line counts of texts in memory, so their product fits.
    const std::int64_t common = static_cast<unsigned __int128>(n) * m > 250'000
                                    ? 0
                                    : commonLines(a.data() + prefix, n, b.data() + prefix, m);
    return Counts{static_cast<std::int64_t>(m) - common, static_cast<std::int64_t>(n) - common};
}

}  // namespace brimlatch::LineDelta
