/*
 * Writes and reads test files, reporting failures through GoogleTest, and lowers the process's
 * file size limit for a scope. writeExecutable() builds on writeFixture().
 */
#include "tests/Support/Fixtures.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <fstream>
#include <sstream>

namespace brimlatch::testing {

void writeFixture(const std::filesystem::path& path, std::string_view contents) {
    std::error_code error;
    // The error is not examined here: if the folder is missing, the stream fails to open and the
    // assertion reports it.
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    ASSERT_TRUE(out.good()) << "cannot write fixture " << path;
}

void writeExecutable(const std::filesystem::path& path, std::string_view contents) {
    writeFixture(path, contents);
    std::filesystem::permissions(path, std::filesystem::perms(0755));
}

std::string readFixture(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

mode_t fileMode(const std::filesystem::path& path) {
    // Zeroed, so a failed stat returns mode 0.
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << "cannot stat " << path;
    // Keeps the permission, set-id and sticky bits and drops the file type.
    return info.st_mode & 07777;
}

FileSizeLimit::FileSizeLimit(unsigned long bytes) {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    previousSoft_ = limit.rlim_cur;
    // By default SIGXFSZ ends the process; ignored, it lets the write fail with an error.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit changes, so the destructor can raise it again without privileges.
    limit.rlim_cur = bytes;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = previousSoft_;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previousHandler_);
}

}  // namespace brimlatch::testing
