#include "Ingestion/Transcripts/TranscriptRecord.hpp"

#include "Core/Coding/JSONReader.hpp"
#include "Core/Text/Unicode.hpp"

namespace brimlatch::TranscriptRecord {

std::optional<nlohmann::json> object(std::string_view line,
                                     std::span<const std::string_view> keptMembers) {
    // A line cut inside an emoji by the agent's own writer keeps the rest of
    // its record: the reader takes a lone surrogate escape as U+FFFD.
    std::optional<nlohmann::json> parsed = JSONReader::parse(line, keptMembers);
    if (!parsed || !parsed->is_object()) {
        return std::nullopt;
    }
    return parsed;
}

bool isBlank(std::string_view text) {
    return unicode::trimmedWhitespaceAndNewlines(text).empty();
}

}  // namespace brimlatch::TranscriptRecord
