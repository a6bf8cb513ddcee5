#include "Ingestion/Transcripts/TranscriptRecord.hpp"

#include <limits>

#include "Core/Text/Unicode.hpp"

namespace brimlatch::TranscriptRecord {

namespace {

// Deeper documents would make the recursive steps that copy, compare and
// write JSON values a way for one crafted line to exhaust a thread's stack.
constexpr int maximumNesting = 512;

bool nestsTooDeeply(std::string_view bytes) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maximumNesting) {
                return true;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

}  // namespace

std::optional<nlohmann::json> object(std::string_view line) {
    if (line.empty() || nestsTooDeeply(line)) {
        return std::nullopt;
    }
    nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
    if (!parsed.is_object()) {
        return std::nullopt;
    }
    return parsed;
}

bool isBlank(std::string_view text) {
    return unicode::trimmedWhitespaceAndNewlines(text).empty();
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

std::int64_t saturatingSubtract(std::int64_t a, std::int64_t b) {
    std::int64_t difference;
    if (__builtin_sub_overflow(a, b, &difference)) {
        return b < 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    }
    return difference;
}

}  // namespace brimlatch::TranscriptRecord
