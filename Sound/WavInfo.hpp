// What a WAVE file's header says, read before a file is handed to the audio
// library: whether it is a file we can play, and how long it lasts (the
// audio library does not tell). Reads at most 64 KiB, and opens regular
// files only, so a FIFO or a device never blocks the caller.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace brimlatch {

struct WavReading;

struct WavInfo {
    enum class Encoding { unsigned8, signed16, signed32, float32 };

    Encoding encoding = Encoding::signed16;
    int channels = 0;
    std::uint32_t sampleRate = 0;
    /// Where the samples start, and how many bytes they take.
    std::uint64_t dataOffset = 0;
    std::uint64_t dataBytes = 0;

    static constexpr std::uint64_t headerLimit = 64 * 1024;
    static constexpr std::uint64_t sizeLimit = 16 * 1024 * 1024;
    static constexpr double durationLimit = 30;
    /// The rates and channel counts a sound may have: what the output plays,
    /// and no rate that only a damaged or hostile header claims (a rate of a
    /// few hertz crashed the sound library).
    static constexpr std::uint32_t lowestRate = 8000;
    static constexpr std::uint32_t highestRate = 192000;
    static constexpr int channelLimit = 2;

    /// Why a sound of this rate and channel count is refused; empty when it
    /// is not.
    static std::string refusalOf(long long sampleRate, int channels);

    /// Seconds: the data's bytes over the byte rate.
    double duration() const;
    int bytesPerSample() const;

    /// The header of `file`, or why it cannot be played.
    static WavReading read(const std::filesystem::path& file);
    /// The same for bytes already in memory; `fileSize` is the whole file's.
    static WavReading parse(const unsigned char* bytes, std::uint64_t length,
                            std::uint64_t fileSize);
};

struct WavReading {
    std::optional<WavInfo> info;
    /// Why the file cannot be played, when it cannot.
    std::string refusal;
};

}  // namespace brimlatch
