// Sound-theme files that the audio library cannot read as they are (Ogg
// Vorbis and FLAC) are decoded once, with libsndfile, into 16-bit WAVE files
// that it can. Slow enough to run off the main thread; any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace brimlatch::ThemeSoundDecoder {

/// Whether `file` is of a kind that is decoded first: ".oga", ".ogg", ".flac".
bool needsDecoding(const std::filesystem::path& file);

struct Result {
    std::optional<std::filesystem::path> wave;
    /// Why the file cannot be played, when it cannot.
    std::string refusal;
};

/// Decodes `file` into "<its stem>.wav" in `folder` (made private when
/// missing), replacing an earlier one. Refuses what the player refuses of a
/// WAVE file: anything but a regular file, more than 2 channels, more than
/// 30 s or 16 MiB, and what libsndfile cannot decode.
Result decode(const std::filesystem::path& file, const std::filesystem::path& folder);

}  // namespace brimlatch::ThemeSoundDecoder
