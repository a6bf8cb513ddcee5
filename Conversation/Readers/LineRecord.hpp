// A transcript line read for a conversation reader: only the members its
// shape names are built, through simdjson's On Demand API, which passes over
// the rest (tool result copies, images, signatures) at the speed of a scan.
// What that reading cannot decide is left to the JSON library's parse of the
// whole line, which refuses any line that is not JSON.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "Ingestion/Transcripts/RecordSkim.hpp"

namespace brimlatch::LineRecord {

using Shape = RecordSkim::Shape;

/// The line's object with the shape's members, in the line's order, the first
/// of a repeated member counting; nothing for a line that is not a JSON object
/// where the shape looks.
std::optional<nlohmann::ordered_json> object(std::string_view line, const Shape& shape);

/// While one lives, this thread reads every line with the JSON library's
/// parse alone: the reference the fast reading is compared with.
class LibraryReading {
  public:
    LibraryReading();
    ~LibraryReading();
    LibraryReading(const LibraryReading&) = delete;
    LibraryReading& operator=(const LibraryReading&) = delete;

  private:
    bool previous_;
};

}  // namespace brimlatch::LineRecord
