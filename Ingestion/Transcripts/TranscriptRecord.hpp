// What every JSON Lines transcript parser needs before it reads a record: the
// line read as one JSON object, refusing what could hurt the reader, and the
// small lenient readings of members they share.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string_view>

#include "Ingestion/Transcripts/RecordSkim.hpp"

namespace brimlatch::TranscriptRecord {

/// The line's JSON object; nothing for an empty line, text that is not JSON,
/// a top level that is not an object, or nesting deeper than the system's
/// JSON reader accepts (512 levels). Lone surrogate escapes read as U+FFFD.
/// With `keptMembers`, only those top-level members are built: a reader that
/// names the members it reads skips the cost of the rest of the line.
std::optional<nlohmann::json> object(std::string_view line,
                                     std::span<const std::string_view> keptMembers = {});

/// The line's object with only the shape's members, read by skimming
/// (RecordSkim), or the whole-line way when skimming cannot decide.
std::optional<nlohmann::json> object(std::string_view line, const RecordSkim::Shape& shape);

/// While one lives, this thread reads every shaped line with the JSON
/// library's own parse of the whole line: the reference the skimming readers
/// are compared with.
class WholeLineReading {
  public:
    WholeLineReading();
    ~WholeLineReading();
    WholeLineReading(const WholeLineReading&) = delete;
    WholeLineReading& operator=(const WholeLineReading&) = delete;

  private:
    bool previous_;
};

/// Empty once white space and line breaks are trimmed from both ends.
bool isBlank(std::string_view text);

}  // namespace brimlatch::TranscriptRecord
