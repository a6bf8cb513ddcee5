#include "Ingestion/Transcripts/TranscriptRecord.hpp"

#include "Core/Text/Unicode.hpp"
#include "Shared/Text/JSONInput.hpp"

namespace brimlatch::TranscriptRecord {

std::optional<nlohmann::json> object(std::string_view line) {
    if (line.empty() || JSONInput::nestsTooDeeply(line)) {
        return std::nullopt;
    }
    // A line cut inside an emoji by the agent's own writer keeps the rest of
    // its record.
    nlohmann::json parsed =
        nlohmann::json::parse(JSONInput::replacingLoneSurrogates(line), nullptr, false);
    if (!parsed.is_object()) {
        return std::nullopt;
    }
    return parsed;
}

bool isBlank(std::string_view text) {
    return unicode::trimmedWhitespaceAndNewlines(text).empty();
}

}  // namespace brimlatch::TranscriptRecord
