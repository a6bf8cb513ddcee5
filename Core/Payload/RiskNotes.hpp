// Warnings shown under a pending tool call: a dangerous shell command, or a
// write that overwrites an existing file.
//
// The overwrite note has to look at the file an agent names, which may be
// anything: a FIFO, a device, a huge file or a hung network mount. So only
// regular files of at most `maxCountedFileSize` bytes are read and each count
// is cached per file identity and modification time. The main thread never
// touches the file, not even to see whether it exists: it answers the note
// last found for the path (none before the first look-up) and has it looked
// up again in the background; `changed` tells observers when a look-up
// changed a note.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Runtime/Signal.hpp"

namespace brimlatch::RiskNotes {

inline constexpr std::size_t maxCountedFileSize = 4 * 1024 * 1024;

/// The note for a shell command, or nothing when no rule matches.
std::optional<std::string> forCommand(std::string_view command);

/// The note for writing to `path`, or nothing when nothing exists there.
std::optional<std::string> forOverwrite(const std::string& path);

/// Emitted on the main actor after a background read has cached a note.
Signal<>& changed();

}  // namespace brimlatch::RiskNotes
