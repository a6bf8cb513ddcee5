/*
 * Turns a compressed sound file into a 16-bit WAVE copy through libsndfile. The source is checked
 * for kind, size, channels and length before its samples are held in memory as one block. The copy
 * is written under a partial name and renamed once it is closed, so the final name does not show a
 * half-written file. Each failure comes back as a reason in the result.
 */
#include "Sound/ThemeSoundDecoder.hpp"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Sound/WavInfo.hpp"

namespace brimlatch::ThemeSoundDecoder {

namespace fs = std::filesystem;

namespace {

Result refused(std::string reason) {
    return {std::nullopt, std::move(reason)};
}

struct Closer {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

}  // namespace

bool needsDecoding(const fs::path& file) {
    auto extension = file.extension().string();
    // The extension includes its dot, and the comparison is case-sensitive.
    return extension == ".oga" || extension == ".ogg" || extension == ".flac";
}

Result decode(const fs::path& file, const fs::path& folder) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return refused("not a regular file");
    }
    if (static_cast<std::uint64_t>(status.st_size) > WavInfo::sizeLimit) {
        return refused("larger than 16 MiB");
    }
    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        return refused(std::string("unreadable (") + std::strerror(errno) + ")");
    }
    SF_INFO info{};
    // libsndfile closes the descriptor with the file.
    std::unique_ptr<SNDFILE, Closer> sound(sf_open_fd(descriptor, SFM_READ, &info, SF_TRUE));
    if (!sound) {
        return refused("an encoding that cannot be played (" + std::string(sf_strerror(nullptr)) +
                       ")");
    }
    if (info.channels < 1 || info.channels > 2) {
        return refused(std::to_string(info.channels) + " channels");
    }
    // The rate is tested first because it is the divisor. At 44100 Hz, 1323000 frames last exactly
    // 30 s and still pass.
    if (info.samplerate <= 0 ||
        static_cast<double>(info.frames) / info.samplerate > WavInfo::durationLimit) {
        return refused("longer than 30 s");
    }
    // A frame holds one sample per channel, so 44100 stereo frames need 88200 shorts.
    std::vector<short> samples(static_cast<std::size_t>(info.frames) * info.channels);
    auto frames = sf_readf_short(sound.get(), samples.data(), info.frames);
    if (frames <= 0) {
        return refused("an encoding that cannot be played (no samples decoded)");
    }
    // Fewer frames may decode than the header claims; the unread tail is cut off.
    samples.resize(static_cast<std::size_t>(frames) * info.channels);

    std::error_code failure;
    // Errors of these two calls are not tested; a folder that cannot be used shows when the
    // partial file is opened.
    fs::create_directories(folder, failure);
    fs::permissions(folder, fs::perms::owner_all, failure);
    auto wave = folder / (file.stem().string() + ".wav");
    auto partial = folder / (file.stem().string() + ".wav.partial");
    SF_INFO out{};
    out.samplerate = info.samplerate;
    out.channels = info.channels;
    out.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    // O_TRUNC discards what an interrupted run left behind, and O_NOFOLLOW makes the open fail if
    // the name is a symbolic link.
    int written =
        ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (written < 0) {
        return refused(std::string("cannot write its decoded copy (") + std::strerror(errno) + ")");
    }
    {
        std::unique_ptr<SNDFILE, Closer> copy(sf_open_fd(written, SFM_WRITE, &out, SF_TRUE));
        if (!copy || sf_writef_short(copy.get(), samples.data(), frames) != frames) {
            fs::remove(partial, failure);
            return refused("cannot write its decoded copy");
        }
    }
    // The block above has closed the copy by now, which lets libsndfile finish the header. Both
    // names are in one folder, so the rename replaces an earlier copy in one step.
    fs::rename(partial, wave, failure);
    if (failure) {
        fs::remove(partial, failure);
        return refused("cannot write its decoded copy");
    }
    return {wave, {}};
}

}  // namespace brimlatch::ThemeSoundDecoder
