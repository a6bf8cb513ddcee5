#include "Ingestion/Transcripts/TranscriptRecord.hpp"

#include <vector>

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

namespace {
thread_local bool wholeLineOnly = false;
}  // namespace

std::optional<nlohmann::json> object(std::string_view line, const RecordSkim::Shape& shape) {
    if (wholeLineOnly) {
        // The reference is the JSON library's own reading of the whole line.
        nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object()) {
            return std::nullopt;
        }
        return parsed;
    }
    if (std::optional<nlohmann::json> skimmed = RecordSkim::object(line, shape)) {
        return skimmed;
    }
    std::vector<std::string_view> names;
    names.reserve(shape.members.size());
    for (const RecordSkim::Shape::Member& member : shape.members) {
        names.push_back(member.name);
    }
    return object(line, names);
}

WholeLineReading::WholeLineReading() : previous_(wholeLineOnly) {
    wholeLineOnly = true;
}

WholeLineReading::~WholeLineReading() {
    wholeLineOnly = previous_;
}

bool isBlank(std::string_view text) {
    return unicode::trimmedWhitespaceAndNewlines(text).empty();
}

}  // namespace brimlatch::TranscriptRecord
