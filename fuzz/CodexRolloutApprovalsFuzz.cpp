// Arbitrary bytes as a Codex rollout read backwards for an approval route:
// nothing may throw or crash, and cutting the file into chunks of any size
// must not change the answer.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Ingestion/Approvals/CodexRolloutApprovals.hpp"

namespace {

/// An in-memory file named through /proc, rewritten for every input.
int rolloutFile() {
    static const int fd = ::memfd_create("rollout", MFD_CLOEXEC);
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int fd = rolloutFile();
    if (fd < 0 || ::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
        return 0;
    }
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    auto whole = brimlatch::CodexRolloutApprovals::route(path, "thread-1", "turn-1");
    for (std::int64_t chunk : {std::int64_t{1}, std::int64_t{7}, std::int64_t{64}}) {
        if (brimlatch::CodexRolloutApprovals::route(
                path, "thread-1", "turn-1", brimlatch::CodexRolloutApprovals::defaultMaxBytes,
                chunk) != whole) {
            std::abort();
        }
    }
    return 0;
}
