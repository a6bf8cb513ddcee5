/*
 * Checks a WAVE file's header and reports its encoding, its rate and where its samples lie, or a
 * reason for refusing it. Reading a file opens it, fetches the first bytes and hands them to the
 * parser, which walks the chunks in order and stops at the data chunk. The format chunk must come
 * before that one, since it says how the samples are to be understood. The sample data itself is
 * not examined, only its place and size.
 */
#include "Sound/WavInfo.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace brimlatch {

namespace {

constexpr std::uint16_t formatPCM = 1;
constexpr std::uint16_t formatFloat = 3;
constexpr std::uint16_t formatExtensible = 0xFFFE;

std::uint16_t le16(const unsigned char* p) {
    // Low byte first: the bytes 44 AC in hex give 0xAC44, which is 44100.
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

WavReading refused(std::string reason) {
    return {std::nullopt, std::move(reason)};
}

// The members stand in the order of the chunk's fields, and parse fills them by position, so they
// must not be reordered.
struct Format {
    std::uint16_t tag = 0;
    int channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t byteRate = 0;
    int blockAlign = 0;
    int bits = 0;
};

std::optional<WavInfo::Encoding> encodingOf(const Format& format) {
    if (format.tag == formatPCM) {
        switch (format.bits) {
            case 8:
                return WavInfo::Encoding::unsigned8;
            case 16:
                return WavInfo::Encoding::signed16;
            case 32:
                return WavInfo::Encoding::signed32;
            default:
                // Other widths, such as 24-bit PCM, have no matching encoding and are refused by
                // parse.
                return std::nullopt;
        }
    }
    if (format.tag == formatFloat && format.bits == 32) {
        return WavInfo::Encoding::float32;
    }
    return std::nullopt;
}

}  // namespace

int WavInfo::bytesPerSample() const {
    return encoding == Encoding::unsigned8 ? 1 : encoding == Encoding::signed16 ? 2 : 4;
}

std::string WavInfo::refusalOf(long long sampleRate, int channels) {
    if (channels < 1 || channels > channelLimit) {
        return std::to_string(channels) + " channels";
    }
    // The rate comes as a signed 64-bit number, so a negative one compares as below the lowest and
    // is refused.
    if (sampleRate < lowestRate || sampleRate > highestRate) {
        return "a sample rate of " + std::to_string(sampleRate) + " Hz";
    }
    return {};
}

double WavInfo::duration() const {
    // Worked out from rate, channels and sample width, not from the byte rate in the header. For
    // 16-bit stereo at 44100 Hz it is 176400, so 352800 bytes last 2 s. With no rate or channels
    // it is 0, and the next line avoids the division.
    double byteRate = static_cast<double>(sampleRate) * channels * bytesPerSample();
    return byteRate > 0 ? static_cast<double>(dataBytes) / byteRate : 0;
}

WavReading WavInfo::parse(const unsigned char* bytes, std::uint64_t length,
                          std::uint64_t fileSize) {
    if (length < 12 || std::memcmp(bytes, "RIFF", 4) != 0 ||
        std::memcmp(bytes + 8, "WAVE", 4) != 0) {
        return refused("not a RIFF/WAVE file");
    }
    std::optional<Format> format;
    std::uint64_t offset = 12;
    // A chunk starts with a four-byte name and a four-byte size, and both must be in the bytes at
    // hand. Offsets are 64-bit, so adding a 32-bit size does not wrap.
    while (offset + 8 <= length) {
        const unsigned char* chunk = bytes + offset;
        std::uint64_t size = le32(chunk + 4);
        std::uint64_t body = offset + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // The size the chunk claims and the bytes really present are separate limits; the
            // reads below need 16 bytes of both.
            if (size < 16 || body + 16 > length) {
                return refused("a damaged format chunk");
            }
            const unsigned char* f = bytes + body;
            Format read{le16(f), le16(f + 2), le32(f + 4), le32(f + 8), le16(f + 12), le16(f + 14)};
            if (read.tag == formatExtensible) {
                // The real format is the first two bytes of the sub-format's GUID.
                if (size < 40 || body + 40 > length) {
                    return refused("a damaged format chunk");
                }
                read.tag = le16(f + 24);
            }
            format = read;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!format) {
                return refused("samples before their format");
            }
            auto encoding = encodingOf(*format);
            if (!encoding) {
                return refused("an encoding that cannot be played (format " +
                               std::to_string(format->tag) + ", " + std::to_string(format->bits) +
                               " bits)");
            }
            if (auto refusal = refusalOf(format->sampleRate, format->channels); !refusal.empty()) {
                return refused(std::move(refusal));
            }
            // Compared with the file's size, not with length, because the samples usually go on
            // past the header bytes that were read.
            if (body + size > fileSize) {
                return refused("a data chunk that runs past the end of the file");
            }
            WavInfo info;
            info.encoding = *encoding;
            info.channels = format->channels;
            info.sampleRate = format->sampleRate;
            info.dataOffset = body;
            info.dataBytes = size;
            // Exactly 30 s passes: 240000 bytes of 8-bit mono at 8000 Hz are accepted, one more is
            // not.
            if (info.duration() > durationLimit) {
                return refused("longer than 30 s");
            }
            return {info, {}};
        }
        // Chunks are padded to an even length, and the size does not count the padding. A body at
        // 20 with size 5 puts the next chunk at 26.
        offset = body + size + (size & 1);
    }
    return refused(format ? "no data chunk" : "no format chunk");
}

WavReading WavInfo::read(const std::filesystem::path& file) {
    struct stat status {};
    // stat follows links: a dangling or looping one fails here.
    if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return refused("not a regular file");
    }
    if (static_cast<std::uint64_t>(status.st_size) > sizeLimit) {
        return refused("larger than 16 MiB");
    }
    // Non-blocking, so that a file swapped for a FIFO since the check above
    // does not stall the open.
    int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        return refused(std::string("unreadable (") + std::strerror(errno) + ")");
    }
    struct stat opened {};
    // Asks the open descriptor, since the path may have come to name another file after the first
    // check.
    if (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(descriptor);
        return refused("not a regular file");
    }
    std::vector<unsigned char> header(
        std::min<std::uint64_t>(headerLimit, static_cast<std::uint64_t>(opened.st_size)));
    std::uint64_t got = 0;
    // One pread may return less than asked for, so it is repeated from where it stopped. At an
    // error or the end of the file, parse gets what has arrived, and fewer than 12 bytes are
    // refused there.
    while (got < header.size()) {
        auto n =
            ::pread(descriptor, header.data() + got, header.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<std::uint64_t>(n);
    }
    ::close(descriptor);
    // The size is tested again for the file that was really opened.
    if (static_cast<std::uint64_t>(opened.st_size) > sizeLimit) {
        return refused("larger than 16 MiB");
    }
    return parse(header.data(), got, static_cast<std::uint64_t>(opened.st_size));
}

}  // namespace brimlatch
