#include "Shared/Hooks/ConfigStripping.hpp"

#include <nlohmann/json.hpp>

#include <exception>

#include "Shared/Files/AtomicWrite.hpp"
#include "Shared/Files/ConfigFile.hpp"
#include "Shared/Files/JSONCDocument.hpp"
#include "Shared/Hooks/HookEntries.hpp"
#include "Shared/Hooks/HookLock.hpp"
#include "Shared/Hooks/SettingsReading.hpp"

namespace brimlatch::HookCleanup {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

/// Parses an agent's file the lenient way: comments and trailing commas
/// masked out; nothing unless it is a JSON object.
std::optional<json> parseConfigObject(const JSONCDocument& document) {
    json parsed = json::parse(document.masked(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        return std::nullopt;
    }
    return parsed;
}

}  // namespace

std::vector<ConfigPair> configs() {
    std::vector<ConfigPair> pairs{
        {AppPaths::claudeSettings(), AppPaths::claudeSettingsBackup()},
        {AppPaths::codexHooks(), AppPaths::codexHooksBackup()},
        {AppPaths::cursorHooks(), AppPaths::cursorHooksBackup()},
        {AppPaths::geminiSettings(), AppPaths::geminiSettingsBackup()},
        {AppPaths::qwenSettings(), AppPaths::qwenSettingsBackup()},
    };
    for (const auto& home : AppPaths::catalogHookHomes) {
        pairs.push_back(AppPaths::catalogSettings(home));
    }
    return pairs;
}

std::vector<ConfigPair> retiredConfigs() {
    std::vector<ConfigPair> pairs;
    for (const auto& home : AppPaths::retiredHookHomes) {
        pairs.push_back(AppPaths::catalogSettings(home));
    }
    return pairs;
}

bool strip(const fs::path& configAt, const std::optional<fs::path>& backupTo) {
    auto text = ConfigFile::read(configAt);
    if (!text) {
        return false;
    }
    // A file we cannot read as one settings object may still hold entries of
    // ours: answering "nothing to remove" would report them gone.
    auto [stripped, changed] = strip(readSettings(*text, configAt));
    if (!changed) {
        return false;
    }
    // Only "hooks" is spliced, plain JSON too: re-serialising the whole file
    // would rewrite the user's numbers and collapse duplicate keys. A refused
    // rewrite throws before the backup is touched.
    std::optional<json> hooks;
    if (auto member = stripped.find("hooks"); member != stripped.end()) {
        hooks = *member;
    }
    std::string rewritten = ConfigFile::rewriting(*text, {{"hooks", hooks}}, configAt);
    // Made in full before the backup is touched, so a write that cannot
    // happen keeps the older backup.
    auto replacement = ConfigFile::prepareWrite(rewritten, configAt);
    if (backupTo) {
        try {
            ConfigFile::write(*text, *backupTo, ConfigFile::fileMode(configAt).value_or(0600));
        } catch (const std::exception&) {
            // The entries still go; a stale backup is better than leaving them.
        }
    }
    replacement.commit();
    return true;
}

bool stripRetired(const fs::path& configAt, const fs::path& backup) {
    std::error_code error;
    bool hadBackup = fs::exists(backup, error);
    bool changed = strip(configAt, hadBackup ? std::optional<fs::path>(backup) : std::nullopt);
    if (changed && !hadBackup) {
        auto text = readFile(configAt);
        if (text) {
            auto settings = parseConfigObject(JSONCDocument(*text));
            if (settings && settings->empty()) {
                fs::remove(configAt);
            }
        }
    }
    return changed;
}

namespace {
std::vector<fs::path> stripRetiredUnlocked() {
    std::vector<fs::path> changed;
    for (const auto& pair : retiredConfigs()) {
        try {
            if (stripRetired(pair.url, pair.backup)) {
                changed.push_back(pair.url);
            }
        } catch (const std::exception&) {
            // One file that cannot be rewritten must not keep the others.
        }
    }
    return changed;
}
}  // namespace

std::vector<fs::path> stripAllConfigs() {
    auto changed = withLock([] {
        std::vector<fs::path> files;
        for (const auto& pair : configs()) {
            try {
                if (strip(pair.url, pair.backup)) {
                    files.push_back(pair.url);
                }
            } catch (const std::exception&) {
            }
        }
        auto retired = stripRetiredUnlocked();
        files.insert(files.end(), retired.begin(), retired.end());
        return files;
    });
    return changed.value_or(std::vector<fs::path>{});
}

std::vector<fs::path> stripRetiredConfigs() {
    return withLock(stripRetiredUnlocked).value_or(std::vector<fs::path>{});
}

}  // namespace brimlatch::HookCleanup
