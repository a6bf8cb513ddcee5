/*
 * Reads one file by offset through a descriptor that stays open between calls. open() has to
 * succeed first: until then, and after close(), fd_ is -1, so current() answers Gone and read()
 * answers nothing. Reads are positional, so they may come in any order without disturbing each
 * other.
 */
#include "Ingestion/Transcripts/LocalTranscriptFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace brimlatch {

namespace {

std::uint64_t sizeOf(const struct stat& status) {
    return status.st_size < 0 ? 0 : static_cast<std::uint64_t>(status.st_size);
}

}  // namespace

LocalTranscriptFile::LocalTranscriptFile(std::string url) : url_(std::move(url)) {}

LocalTranscriptFile::~LocalTranscriptFile() {
    close();
}

std::optional<TranscriptFileStat> LocalTranscriptFile::open() {
    // Lets go of an earlier descriptor, so a second open() does not leak it and a failed one
    // leaves the file closed.
    close();
    // Non-blocking so that a pipe put at the path cannot hang the reader.
    const int fd = ::open(url_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    fd_ = fd;
    return TranscriptFileStat{sizeOf(status), static_cast<std::uint64_t>(status.st_ino),
                              Date::fromUnixSeconds(static_cast<double>(status.st_mtim.tv_sec))};
}

TranscriptFileState LocalTranscriptFile::current() {
    if (fd_ < 0) {
        return {TranscriptFileState::Gone{}};
    }
    struct stat open {};
    struct stat named {};
    if (::fstat(fd_, &open) != 0 || ::stat(url_.c_str(), &named) != 0) {
        return {TranscriptFileState::Gone{}};
    }
    // The size comes from the descriptor and the inode from the path: when another file has taken
    // the name, the inode differs from the one open() gave.
    return {TranscriptFileState::File{
        TranscriptFileStat{sizeOf(open), static_cast<std::uint64_t>(named.st_ino), std::nullopt}}};
}

std::optional<std::string> LocalTranscriptFile::read(std::uint64_t offset, std::int64_t count) {
    if (fd_ < 0) {
        return std::nullopt;
    }
    if (count < 1) {
        return std::string();
    }
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
        return std::string();  // beyond any file's end
    }
    // Never more room than the file holds, whatever count a caller asks for.
    struct stat status {};
    std::uint64_t wanted = static_cast<std::uint64_t>(count);
    if (::fstat(fd_, &status) == 0) {
        const std::uint64_t size = sizeOf(status);
        // With 100 bytes, offset 90 and count 50 this asks for 10. Past the end, size - offset
        // would wrap, so that case is answered with 0 first.
        wanted = offset >= size ? 0 : std::min(wanted, size - offset);
    }
    if (wanted == 0) {
        return std::string();
    }
    std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(wanted, 1u << 30)), '\0');
    ssize_t got;
    do {
        got = ::pread(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        return std::nullopt;
    }
    // The file may have shrunk since fstat, and one call reads at most 1 GiB, so fewer bytes than
    // asked for is a normal result.
    bytes.resize(static_cast<std::size_t>(got));
    return bytes;
}

void LocalTranscriptFile::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace brimlatch
