/*
 * Reads and clears the entry under "env" in a JSON settings file that turns terminal titles off.
 * isDisabled treats a missing or malformed file as not disabled, while enableTitles throws on
 * invalid JSON and otherwise deletes the entry whatever its value.
 */
#include "Ingestion/Install/TerminalTitleSetting.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

#include "Shared/Files/AtomicWrite.hpp"
#include "Shared/Files/ConfigFile.hpp"

namespace brimlatch::TerminalTitleSetting {

using nlohmann::json;

namespace {
constexpr const char* settingName = "CLAUDE_CODE_DISABLE_TERMINAL_TITLE";
}

// Strings match in any letter case but are not trimmed: "TRUE" counts, " 1" and "on" do not. Any
// non-zero integer counts; a floating-point 1.0 does not.
bool isTruthy(const json& value) {
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    if (value.is_number_integer()) {
        return value != 0;
    }
    if (value.is_string()) {
        std::string text = value.get<std::string>();
        // tolower is undefined for negative values, hence the unsigned char parameter.
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text == "1" || text == "true" || text == "yes";
    }
    return false;
}

bool isDisabled(const std::filesystem::path& at) {
    auto bytes = readFile(at);
    if (!bytes) {
        return false;
    }
    // With exceptions off, bad JSON comes back as a discarded value.
    json settings = json::parse(*bytes, nullptr, false);
    if (settings.is_discarded() || !settings.is_object()) {
        return false;
    }
    auto env = settings.find("env");
    if (env == settings.end() || !env->is_object()) {
        return false;
    }
    auto setting = env->find(settingName);
    return setting != env->end() && isTruthy(*setting);
}

bool enableTitles(const std::filesystem::path& at) {
    auto bytes = readFile(at);
    if (!bytes) {
        return false;
    }
    json settings = json::parse(*bytes, nullptr, false);
    if (settings.is_discarded()) {
        throw ParseFailure(at.string() + " is not valid JSON; Brimlatch left it unchanged.");
    }
    if (!settings.is_object()) {
        return false;
    }
    auto env = settings.find("env");
    if (env == settings.end() || !env->is_object() || !env->contains(settingName)) {
        return false;
    }
    env->erase(settingName);
    if (env->empty()) {
        // Drops an "env" left empty by the removal. This invalidates the `env` iterator, so it
        // must not be used afterwards.
        settings.erase("env");
    }
    // The file is written anew from the parsed object, so its previous spacing is not kept.
    ConfigFile::write(ConfigFile::prettyJSON(settings), at);
    return true;
}

}  // namespace brimlatch::TerminalTitleSetting
