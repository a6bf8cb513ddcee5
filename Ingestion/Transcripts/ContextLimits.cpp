/*
 * Picks between the standard and the extended window for a model. The largest context seen decides
 * first, then whether the model runs on the extended window natively, and then the user's settings
 * or shell variable. Settings are read from a JSON file and cached by path and modification time,
 * so each call costs a stat and a full read happens only after a change.
 */
#include "Ingestion/Transcripts/ContextLimits.hpp"

#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "Core/Coding/PayloadValue.hpp"
#include "Core/Runtime/BackgroundShellEnvironment.hpp"
#include "Core/Text/Unicode.hpp"
#include "Ingestion/Transcripts/ClaudeModelID.hpp"
#include "Ingestion/Transcripts/TranscriptRecord.hpp"
#include "Shared/Paths/AppPaths.hpp"
#include "Shared/Paths/ShellEnvironment.hpp"

namespace brimlatch {

using nlohmann::json;

namespace {

constexpr std::string_view disableVariable = "CLAUDE_CODE_DISABLE_1M_CONTEXT";

// The modification time in nanoseconds, so a rewrite within the same second
// still reads as a change.
std::optional<std::int64_t> modificationTime(const std::filesystem::path& url) {
    struct stat status {};
    if (::stat(url.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 +
           status.st_mtim.tv_nsec;
}

}  // namespace

ContextLimits::ContextLimits(SettingsURL settingsURL, ShellValue shellValue)
    : settingsURL_(settingsURL ? std::move(settingsURL) : SettingsURL(AppPaths::claudeSettings)),
      shellValue_(shellValue ? std::move(shellValue) : ShellValue([](std::string_view name) {
          return ShellEnvironment::valueWithoutWaiting(name);
      })) {}

std::int64_t ContextLimits::limit(const std::optional<std::string>& model,
                                  std::int64_t observedMax) {
    // Observed use beats everything else, including the switch that disables the extended window:
    // 200,001 tokens cannot have fitted in the standard one. Exactly 200,000 still goes on to the
    // checks below.
    if (observedMax > standardWindow) {
        return extendedWindow;
    }
    if (!model) {
        return standardWindow;
    }
    const std::string lowered = unicode::lowercased(*model);
    // This refers into the cache and stays valid only until the next currentSettings call.
    const Settings& settings = currentSettings();
    if (!runsNativelyOnExtendedWindow(lowered)) {
        // The family is matched as a substring: a settings model of "opus[1m]" stores "opus",
        // which is found in "claude-opus-4-6". The disabling switch is not consulted on this path.
        const bool chosen =
            settings.extendedFamily && lowered.find(*settings.extendedFamily) != std::string::npos;
        return chosen ? extendedWindow : standardWindow;
    }
    // A value in the settings wins over the shell, even one that says "0"; the shell is asked only
    // when the settings have none.
    std::optional<std::string> value = settings.disableExtended;
    if (!value) {
        value = shellValue_(disableVariable);
    }
    if (!value) {
        return extendedWindow;
    }
    const std::string normalized =
        unicode::lowercased(unicode::trimmedWhitespaceAndNewlines(*value));
    return isTruthy(normalized) ? standardWindow : extendedWindow;
}

// Opus counts from 4.7 and Sonnet from 5, so "claude-opus-4-6" is not native. Haiku and names that
// do not parse are not either.
bool ContextLimits::runsNativelyOnExtendedWindow(std::string_view model) {
    const std::optional<ClaudeModelID> id = ClaudeModelID::make(model);
    if (!id) {
        return false;
    }
    if (id->family == "fable") {
        return true;
    }
    if (id->family == "sonnet") {
        return id->major >= 5;
    }
    if (id->family == "opus") {
        return id->major >= 5 || (id->major == 4 && id->minor >= 7);
    }
    return false;
}

const ContextLimits::Settings& ContextLimits::currentSettings() {
    const std::filesystem::path url = settingsURL_();
    // The time is taken before the file is read. If the file is rewritten in between, the cache
    // holds the older time and the next call reads again. A missing file has no time, which
    // compares equal to itself, so its empty settings are cached too.
    const std::optional<std::int64_t> mtime = modificationTime(url);
    if (cachedSettings_ && cachedURL_ == url && cachedMTime_ == mtime) {
        return *cachedSettings_;
    }
    cachedSettings_ = readSettings(url);
    cachedURL_ = url;
    cachedMTime_ = mtime;
    return *cachedSettings_;
}

ContextLimits::Settings ContextLimits::readSettings(const std::filesystem::path& url) {
    Settings settings;
    std::ifstream file(url, std::ios::binary);
    if (!file) {
        return settings;
    }
    std::ostringstream contents;
    contents << file.rdbuf();
    const std::optional<json> read = TranscriptRecord::object(contents.str());
    if (!read) {
        return settings;
    }
    const json& parsed = *read;
    if (const std::string* model = payload::text(parsed, "model")) {
        if (unicode::lowercased(*model).find("[1m]") != std::string::npos) {
            std::string family =
                unicode::lowercased(std::string_view(*model).substr(0, model->find('[')));
            // An empty family, left by a model of just "[1m]", must not be stored: an empty string
            // is found in every model name and would extend them all.
            if (!family.empty()) {
                settings.extendedFamily = std::move(family);
            }
        }
    }
    const json* env = payload::member(parsed, "env");
    if (const json* value = env ? payload::member(*env, disableVariable) : nullptr) {
        if (value->is_string()) {
            settings.disableExtended = value->get<std::string>();
        } else if (value->is_boolean()) {
            // Booleans and numbers become text so that isTruthy can judge every source the same
            // way.
            settings.disableExtended = value->get<bool>() ? "1" : "0";
        } else if (value->is_number()) {
            settings.disableExtended = payload::numberText(*value);
        }
    }
    return settings;
}

bool ContextLimits::isTruthy(std::string_view value) {
    return value == "1" || value == "true" || value == "yes" || value == "on";
}

}  // namespace brimlatch
