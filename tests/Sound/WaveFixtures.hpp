// Small WAVE files written by the tests: a header built field by field, so a
// test can make any file the sound player must accept or refuse.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace brimlatch::testing {

struct WaveSpec {
    std::uint16_t format = 1;
    std::uint16_t channels = 1;
    std::uint32_t rate = 8000;
    std::uint16_t bits = 16;
    double seconds = 0.5;
    /// Bytes the data chunk claims beyond those written.
    std::uint32_t missingBytes = 0;
    bool withData = true;
    bool riff = true;
};

inline void putLE(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

inline std::string waveBytes(const WaveSpec& spec) {
    std::uint32_t block = spec.channels * (spec.bits / 8 ? spec.bits / 8 : 1);
    auto dataBytes = static_cast<std::uint32_t>(spec.seconds * spec.rate) * block;
    std::string body = "WAVEfmt ";
    putLE(body, 16, 4);
    putLE(body, spec.format, 2);
    putLE(body, spec.channels, 2);
    putLE(body, spec.rate, 4);
    putLE(body, spec.rate * block, 4);
    putLE(body, block, 2);
    putLE(body, spec.bits, 2);
    if (spec.withData) {
        body += "data";
        putLE(body, dataBytes + spec.missingBytes, 4);
        body.append(dataBytes, '\0');
    }
    std::string file = spec.riff ? "RIFF" : "RIFX";
    putLE(file, static_cast<std::uint32_t>(body.size()), 4);
    return file + body;
}

inline void writeWave(const std::filesystem::path& file, const WaveSpec& spec = {}) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << waveBytes(spec);
}

}  // namespace brimlatch::testing
