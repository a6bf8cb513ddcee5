#include "tests/Support/CommaDecimalLocale.hpp"

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>

#include "tests/Support/ProcessRunner.hpp"

namespace brimlatch::testing {

namespace {

namespace fs = std::filesystem;

constexpr const char* kName = "de_DE.UTF-8";

// Only the C locale is switched: glibc's C++ locale objects leak the LOCPATH
// search list, which the leak checker reports.
bool tryLocale() {
    return std::setlocale(LC_ALL, kName) != nullptr;
}

/// Compiles the locale once into a folder under the temporary folder; the
/// folder appears whole (renamed into place) so parallel tests never see half
/// of it. Returns the folder for LOCPATH, or why it could not be made.
std::optional<fs::path> compiledLocaleFolder(std::string& failure) {
    const fs::path folder = fs::temp_directory_path() / "brimlatch-test-locales";
    if (fs::exists(folder / kName / "LC_NUMERIC"))
        return folder;
    std::error_code error;
    const fs::path building =
        fs::temp_directory_path() / ("brimlatch-test-locales-" + std::to_string(::getpid()));
    fs::remove_all(building, error);
    fs::create_directories(building, error);
    RunOptions options;
    options.timeout = std::chrono::minutes(2);
    RunResult made = runProgram(
        "/bin/sh", {"-c", "exec localedef -i de_DE -f UTF-8 \"$0\"", (building / kName).string()},
        options);
    if (!fs::exists(building / kName / "LC_NUMERIC")) {
        failure = "localedef could not compile " + std::string(kName) + " (exit " +
                  std::to_string(made.exitCode) + "): " + made.err;
        fs::remove_all(building, error);
        return std::nullopt;
    }
    fs::rename(building, folder, error);  // a parallel run may have won the race
    fs::remove_all(building, error);
    if (!fs::exists(folder / kName / "LC_NUMERIC")) {
        failure = "could not place the compiled locale in " + folder.string();
        return std::nullopt;
    }
    return folder;
}

}  // namespace

CommaDecimalLocale::CommaDecimalLocale() {
    previousC_ = std::setlocale(LC_ALL, nullptr);
    if (!tryLocale()) {
        auto folder = compiledLocaleFolder(failure_);
        if (!folder)
            return;
        if (const char* old = std::getenv("LOCPATH"))
            previousLocPath_ = old;
        ::setenv("LOCPATH", folder->c_str(), 1);
        setLocPath_ = true;
        if (!tryLocale()) {
            failure_ = "the compiled " + std::string(kName) + " locale could not be loaded";
            return;
        }
    }
    active_ = true;
}

CommaDecimalLocale::~CommaDecimalLocale() {
    if (setLocPath_) {
        if (previousLocPath_) {
            ::setenv("LOCPATH", previousLocPath_->c_str(), 1);
        } else {
            ::unsetenv("LOCPATH");
        }
    }
    std::setlocale(LC_ALL, previousC_.c_str());
}

}  // namespace brimlatch::testing
