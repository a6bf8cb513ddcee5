// Writing and reading fixture files in tests.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace brimlatch::testing {

/// Writes `contents` to `path`, creating parent folders. Fails the test on error.
void writeFixture(const std::filesystem::path& path, std::string_view contents);
/// Writes an executable script (mode 0755), e.g. a fake agent program.
void writeExecutable(const std::filesystem::path& path, std::string_view contents);
/// The whole file; fails the test when it cannot be read.
std::string readFixture(const std::filesystem::path& path);
mode_t fileMode(const std::filesystem::path& path);

/// Limits the size of files this process writes while it lives (writes past it
/// fail with EFBIG), to test what a full disk does even when running as root.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(unsigned long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    unsigned long previousSoft_;
    void (*previousHandler_)(int);
};

}  // namespace brimlatch::testing
