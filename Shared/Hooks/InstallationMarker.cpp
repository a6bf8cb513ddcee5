/*
 * Keeps two small files in the support folder: the application's recorded path and the time it was
 * first found missing. Recording a path also clears the stamp, so a new absence starts counting
 * from its own first sighting. Readers turn unusable content into nothing instead of failing, and
 * write errors are swallowed, so callers must not assume that a written value can be read back.
 */
#include "Shared/Hooks/InstallationMarker.hpp"

#include <charconv>
#include <cmath>
#include <exception>
#include <string>
#include <string_view>

#include "Shared/Files/AtomicWrite.hpp"
#include "Shared/Paths/AppPaths.hpp"
#include "Shared/Text/TextTrimming.hpp"
#include "Shared/Text/UTF8.hpp"

namespace brimlatch::HookCleanup {

namespace fs = std::filesystem;

void createSupportFolder() {
    std::error_code ignored;
    createPrivateFolders(AppPaths::appSupport(), ignored);
}

fs::path appPathFile() {
    return AppPaths::appSupport() / "app-path";
}
fs::path missingSinceFile() {
    return AppPaths::appSupport() / "app-missing-since";
}

// MARK: - Installation marker and absence stamp

void recordInstalledApp(const fs::path& at) {
    createSupportFolder();
    try {
        writeFileAtomicallyWithMode(appPathFile(), at.native(), 0600);
    } catch (const std::exception&) {
        // The marker only ever delays a removal decision; losing it is harmless.
    }
    // Runs even when the write above failed, so the old stamp is cleared in either case.
    writeFirstMissing(std::nullopt);
}

std::optional<Date> readFirstMissing() {
    auto contents = readFile(missingSinceFile());
    if (!contents) {
        return std::nullopt;
    }
    std::string_view text = trimmedASCIIWhiteSpace(*contents);
    double seconds = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // The whole text must be one number, so "12abc" is refused; the finite test is needed because
    // from_chars also accepts "inf" and "nan".
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(seconds)) {
        return std::nullopt;
    }
    return Date::fromUnixSeconds(seconds);
}

void writeFirstMissing(std::optional<Date> date) {
    if (!date) {
        std::error_code ignored;
        fs::remove(missingSinceFile(), ignored);
        return;
    }
    // An unreadable stamp counts as none and is overwritten below, so damaged content cannot block
    // a new one.
    if (readFirstMissing()) {
        return;
    }
    createSupportFolder();
    char text[64];
    auto [end, error] =
        std::to_chars(text, text + sizeof text, date->unixSeconds(), std::chars_format::fixed);
    // Fixed notation of a huge value can exceed 64 characters; then nothing is written.
    if (error != std::errc()) {
        return;
    }
    try {
        writeFileAtomicallyWithMode(missingSinceFile(), std::string_view(text, end - text), 0600);
    } catch (const std::exception&) {
    }
}

std::optional<fs::path> readRecordedPath() {
    auto contents = readFile(appPathFile());
    if (!contents || !isValidUTF8(*contents)) {
        return std::nullopt;
    }
    std::string_view text = trimmedASCIIWhiteSpace(*contents);
    if (text.empty()) {
        return std::nullopt;
    }
    return fs::path(std::string(text));
}

}  // namespace brimlatch::HookCleanup
