// Session identifiers (UUIDs) found in texts such as transcript file names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brimlatch::SessionID {

/// Every UUID in `text` (the 8-4-4-4-12 hexadecimal shape anywhere, any case),
/// lower-cased, in order, without overlaps.
std::vector<std::string> uuids(std::string_view in);

/// Whether the transcript file at `path` is named after a session other than
/// `sessionID`. Only UUID session identifiers and file names holding a UUID
/// say anything; every other case answers false.
bool transcriptNamesAnotherSession(std::string_view path, std::string_view sessionID);

}  // namespace brimlatch::SessionID
