/*
 * Builds one target per agent, merges our handlers into that agent's settings and writes the file
 * back only when the merge changed something. The merge functions work on JSON values alone and
 * return the new settings with a changed flag; installHooks acts on the flag, and hooksInstalled
 * runs the same merge and takes no change to mean installed. HookCleanup recognises the handlers
 * that are ours, so an outdated command or time-out is corrected in place and duplicates go. The
 * helper program itself is put in place separately, by ensureHelperInstalled.
 */
#include "Ingestion/Install/HookInstaller.hpp"

#include <nlohmann/json.hpp>

#include "Core/Agents/AgentCatalog.hpp"
#include "Ingestion/Install/ClaudeVersionProbe.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "Shared/Files/AtomicWrite.hpp"
#include "Shared/Files/ConfigFile.hpp"
#include "Shared/Files/JSONCDocument.hpp"
#include "Shared/Hooks/HookCleanup.hpp"
#include "Shared/Hooks/SettingsReading.hpp"

namespace brimlatch::HookInstaller {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Seconds before timeoutScale is applied, for events that neither decide nor have a time-out of
// their own.
constexpr int defaultTimeout = 10;
// Used as it is by mergeCursor, which applies no scale and does not read the target's
// decideTimeout.
constexpr int cursorDecideTimeout = 120;

template <size_t N>
std::vector<std::string> strings(const std::array<std::string_view, N>& names) {
    return {names.begin(), names.end()};
}

using HookCleanup::isListOfObjects;

// A missing or non-integer time-out counts as different, so the handler is rewritten even when its
// command is right.
bool carries(const json& handler, const std::string& command, int timeout) {
    auto storedCommand = handler.find("command");
    auto storedTimeout = handler.find("timeout");
    return storedCommand != handler.end() && *storedCommand == command &&
           storedTimeout != handler.end() && storedTimeout->is_number_integer() &&
           *storedTimeout == timeout;
}

// A time-out set for the particular event wins over the decide one. With scale 1000 and
// decideTimeout 120, qwen's PermissionRequest gets 120000 and its other events 10000.
int timeoutFor(const std::string& event, const std::set<std::string>& decideEvents,
               int decideTimeout, const std::map<std::string, int>& eventTimeouts, int scale) {
    if (auto found = eventTimeouts.find(event); found != eventTimeouts.end()) {
        return scale * found->second;
    }
    return scale * (decideEvents.contains(event) ? decideTimeout : defaultTimeout);
}

/// The event's "hooks" list when it is one of objects, else nothing.
const json* handlersOf(const json& group) {
    auto handlers = group.find("hooks");
    if (handlers == group.end() || !isListOfObjects(*handlers)) {
        return nullptr;
    }
    return &*handlers;
}

/// Drops our handlers from every group of a stripped event. Answers whether
/// anything went.
bool stripEvent(json& hooks, const std::string& event) {
    auto found = hooks.find(event);
    if (found == hooks.end() || !isListOfObjects(*found)) {
        return false;
    }
    // Edits are made on a copy and stored only if something was dropped, so the settings stay
    // untouched otherwise.
    json groups = *found;
    bool dropped = false;
    for (size_t g = groups.size(); g-- > 0;) {
        const json* handlers = handlersOf(groups[g]);
        if (!handlers) {
            continue;
        }
        json kept = json::array();
        for (const auto& handler : *handlers) {
            if (!HookCleanup::runsOurHelper(handler)) {
                kept.push_back(handler);
            }
        }
        // Same length means nothing of ours was in the group; a group whose list was already empty
        // is left as it is too.
        if (kept.size() == handlers->size()) {
            continue;
        }
        dropped = true;
        // A group that held only our handlers goes entirely, and with the last group the event's
        // key goes too.
        if (kept.empty()) {
            groups.erase(g);
        } else {
            groups[g]["hooks"] = std::move(kept);
        }
    }
    if (!dropped) {
        return false;
    }
    if (groups.empty()) {
        hooks.erase(event);
    } else {
        hooks[event] = std::move(groups);
    }
    return true;
}

/// Leaves exactly one handler of ours under a Claude-layout event, carrying
/// `command` and `timeout`. Answers whether anything changed.
bool settleEvent(json& hooks, const std::string& event, const std::string& command, int timeout) {
    auto found = hooks.find(event);
    // A value that is missing or not a list of objects is treated as an empty list, which leads to
    // the new handler below.
    json groups = found != hooks.end() && isListOfObjects(*found) ? *found : json::array();

    std::vector<std::pair<size_t, size_t>> ours;
    for (size_t g = 0; g < groups.size(); ++g) {
        if (const json* handlers = handlersOf(groups[g])) {
            for (size_t h = 0; h < handlers->size(); ++h) {
                if (HookCleanup::runsOurHelper((*handlers)[h])) {
                    ours.emplace_back(g, h);
                }
            }
        }
    }

    bool changed = false;
    // Later duplicates go from the back, so the positions still to visit stay valid.
    for (size_t k = ours.size(); k-- > 1;) {
        auto [g, h] = ours[k];
        json& handlers = groups[g]["hooks"];
        handlers.erase(h);
        if (handlers.empty()) {
            groups.erase(g);
        }
        changed = true;
    }

    if (ours.empty()) {
        json handler = {{"type", "command"}, {"command", command}, {"timeout", timeout}};
        // Our handler gets a group of its own at the end, so existing groups keep their contents
        // and their positions, which CodexHookTrust's entry keys are made of.
        groups.push_back({{"hooks", json::array({std::move(handler)})}});
        changed = true;
    } else {
        auto [g, h] = ours.front();
        // Only the command and time-out are set, so other fields on the handler and its group,
        // such as a matcher, survive.
        json& handler = groups[g]["hooks"][h];
        if (!carries(handler, command, timeout)) {
            handler["command"] = command;
            handler["timeout"] = timeout;
            changed = true;
        }
    }

    if (changed) {
        hooks[event] = std::move(groups);
    }
    return changed;
}

/// The same for Cursor's flat list of handlers.
bool settleCursorEvent(json& hooks, const std::string& event, const std::string& command,
                       int timeout) {
    auto found = hooks.find(event);
    json handlers = found != hooks.end() && isListOfObjects(*found) ? *found : json::array();

    std::vector<size_t> ours;
    for (size_t h = 0; h < handlers.size(); ++h) {
        if (HookCleanup::runsOurHelper(handlers[h])) {
            ours.push_back(h);
        }
    }

    bool changed = false;
    // Index 0 is the entry kept; erasing from the back leaves the smaller positions right.
    for (size_t k = ours.size(); k-- > 1;) {
        handlers.erase(ours[k]);
        changed = true;
    }

    if (ours.empty()) {
        handlers.push_back({{"command", command}, {"timeout", timeout}});
        changed = true;
    } else if (json& handler = handlers[ours.front()]; !carries(handler, command, timeout)) {
        handler["command"] = command;
        handler["timeout"] = timeout;
        changed = true;
    }

    if (changed) {
        hooks[event] = std::move(handlers);
    }
    return changed;
}

// The quotes keep a path with spaces together as one word when a shell splits the command line.
std::string quotedHelper(const fs::path& helperPath) {
    return "\"" + helperPath.string() + "\"";
}

json parseSettings(const std::string& text, const fs::path& path) {
    return HookCleanup::readSettings(text, path);
}

// Cursor's branch takes its events, time-outs and commands from fixed tables, so of the target
// only the style matters to it.
std::pair<json, bool> mergeFor(const HookInstallTarget& target, const json& settings) {
    if (target.style == HookInstallStyle::cursorStyle) {
        return mergeCursor(settings, AppPaths::installedHelper());
    }
    return merge(settings, expectedCommand(target.engineNamespace, target.decideOn), target.events,
                 target.decideEvents, target.decideTimeout, target.eventTimeouts,
                 target.timeoutScale, target.strippedEvents);
}

}  // namespace

const std::set<std::string>& cursorDecideEvents() {
    static const std::set<std::string> events{"beforeShellExecution", "beforeMCPExecution"};
    return events;
}

// MARK: - Targets

HookInstallTarget claudeTarget() {
    auto events = strings(hookEvents);
    // Building this target may search the executable and store the answer in the user defaults. An
    // event is added only when the probe says yes, so without a readable executable the list holds
    // just the fixed events.
    for (auto event : optionalHookEvents) {
        if (ClaudeVersionProbe::supportsHookEvent(event, UserDefaults::standard())) {
            events.emplace_back(event);
        }
    }
    return {.configURL = AppPaths::claudeSettings(),
            .backupURL = AppPaths::claudeSettingsBackup(),
            .events = std::move(events),
            .engineNamespace = "claude",
            .style = HookInstallStyle::claudeStyle,
            .decideEvents = {"PermissionRequest"},
            .decideOn = "PermissionRequest",
            .decideTimeout = 14400,
            .eventTimeouts = {},
            .timeoutScale = 1,
            .strippedEvents = strings(retiredClaudeEvents)};
}

HookInstallTarget codexTarget() {
    // With a scale of 1, PermissionRequest may wait 14400 s, four hours, while SessionEnd and
    // Interrupt get 3 s in place of the default 10.
    return {.configURL = AppPaths::codexHooks(),
            .backupURL = AppPaths::codexHooksBackup(),
            .events = strings(codexEvents),
            .engineNamespace = "codex",
            .style = HookInstallStyle::claudeStyle,
            .decideEvents = {"PermissionRequest"},
            .decideOn = "PermissionRequest",
            .decideTimeout = 14400,
            .eventTimeouts = {{"SessionEnd", 3}, {"Interrupt", 3}},
            .timeoutScale = 1,
            .strippedEvents = {}};
}

HookInstallTarget cursorTarget() {
    // Merging Cursor's layout follows Cursor's own rules (mergeCursor); the
    // decide fields below are carried for completeness only.
    return {.configURL = AppPaths::cursorHooks(),
            .backupURL = AppPaths::cursorHooksBackup(),
            .events = strings(cursorEvents),
            .engineNamespace = "cursor",
            .style = HookInstallStyle::cursorStyle,
            .decideEvents = {"PermissionRequest"},
            .decideOn = "PermissionRequest",
            .decideTimeout = 14400,
            .eventTimeouts = {},
            .timeoutScale = 1,
            .strippedEvents = {}};
}

HookInstallTarget geminiTarget() {
    // No event decides here, so decideTimeout has no effect: each event gets 10 times 1000, that
    // is 10000 ms.
    return {.configURL = AppPaths::geminiSettings(),
            .backupURL = AppPaths::geminiSettingsBackup(),
            .events = strings(geminiEvents),
            .engineNamespace = "gemini",
            .style = HookInstallStyle::claudeStyle,
            .decideEvents = {},
            .decideOn = std::string(observeOnly),
            .decideTimeout = 14400,
            .eventTimeouts = {},
            .timeoutScale = 1000,
            .strippedEvents = {}};
}

HookInstallTarget qwenTarget() {
    return {.configURL = AppPaths::qwenSettings(),
            .backupURL = AppPaths::qwenSettingsBackup(),
            .events = strings(qwenEvents),
            .engineNamespace = "qwen",
            .style = HookInstallStyle::claudeStyle,
            .decideEvents = {"PermissionRequest"},
            .decideOn = "PermissionRequest",
            .decideTimeout = 120,
            .eventTimeouts = {},
            .timeoutScale = 1000,
            .strippedEvents = {}};
}

HookInstallTarget catalogTarget(const HookAgentSpec& spec) {
    // Agents from the catalogue only observe: with no decide events and a scale of 1, each entry
    // in the Claude layout gets the default 10.
    return {.configURL = spec.configFile,
            .backupURL = spec.backupFile,
            .events = spec.events,
            .engineNamespace = spec.engineNamespace,
            .style = spec.style,
            .decideEvents = {},
            .decideOn = std::string(observeOnly),
            .decideTimeout = 14400,
            .eventTimeouts = {},
            .timeoutScale = 1,
            .strippedEvents = {}};
}

// MARK: - Command lines

std::string expectedCommand(std::string_view engine, std::string_view decideOn) {
    // Gives the helper's quoted path followed by, for example, --engine claude --decide-on
    // PermissionRequest. settleEvent compares the stored command as exact text, so any change
    // here, even in spacing, makes entries already installed count as outdated.
    std::string command = quotedHelper(AppPaths::installedHelper());
    command += " --engine ";
    command += engine;
    command += " --decide-on ";
    command += decideOn;
    return command;
}

std::string cursorCommand(std::string_view event, const fs::path& helperPath) {
    std::string command = quotedHelper(helperPath);
    command += " --engine cursor --decide-on ";
    // beforeShellExecution names itself as the event to decide on; an event outside
    // cursorDecideEvents gets observeOnly.
    command += cursorDecideEvents().contains(std::string(event)) ? event : observeOnly;
    return command;
}

// MARK: - Merging

std::pair<json, bool> merge(const json& settings, const std::string& command,
                            const std::vector<std::string>& events,
                            const std::set<std::string>& decideEvents, int decideTimeout,
                            const std::map<std::string, int>& eventTimeouts, int timeoutScale,
                            const std::vector<std::string>& strippedEvents) {
    json result = settings.is_object() ? settings : json::object();
    auto existing = result.find("hooks");
    json hooks = existing != result.end() && existing->is_object() ? *existing : json::object();
    bool changed = false;

    // Retired events are stripped before the current ones are settled, so an event in both lists
    // ends up with our handler.
    for (const auto& event : strippedEvents) {
        // The call stands to the left of the || so that it runs for each event even once changed
        // is true.
        changed = stripEvent(hooks, event) || changed;
    }
    for (const auto& event : events) {
        int timeout = timeoutFor(event, decideEvents, decideTimeout, eventTimeouts, timeoutScale);
        changed = settleEvent(hooks, event, command, timeout) || changed;
    }

    result["hooks"] = std::move(hooks);
    return {std::move(result), changed};
}

std::pair<json, bool> mergeCursor(const json& settings, const fs::path& helperPath) {
    json result = settings.is_object() ? settings : json::object();
    bool changed = false;

    auto version = result.find("version");
    // Adding or correcting the version counts as a change by itself, so the file is rewritten even
    // if its handlers are right.
    if (version == result.end() || !version->is_number_integer() || *version != 1) {
        result["version"] = 1;
        changed = true;
    }

    auto existing = result.find("hooks");
    json hooks = existing != result.end() && existing->is_object() ? *existing : json::object();
    for (auto event : cursorEvents) {
        std::string name(event);
        int timeout = cursorDecideEvents().contains(name) ? cursorDecideTimeout : defaultTimeout;
        changed =
            settleCursorEvent(hooks, name, cursorCommand(name, helperPath), timeout) || changed;
    }

    result["hooks"] = std::move(hooks);
    return {std::move(result), changed};
}

// MARK: - Rendering and files

std::string rendered(const json& merged, const std::optional<std::string>& text,
                     const HookInstallTarget& target) {
    if (!text) {
        return ConfigFile::prettyJSON(merged);
    }
    // Plain JSON is spliced as well: re-serialising the whole file would
    // rewrite the user's numbers ("1e2", large integers) and collapse their
    // duplicate keys.
    ConfigFile::Setting setting;
    if (auto hooks = merged.find("hooks"); hooks != merged.end()) {
        setting.emplace_back("hooks", *hooks);
    }
    // mergeCursor also settles version, so it has to be passed on as well; the remaining keys come
    // from the old text.
    if (target.style == HookInstallStyle::cursorStyle) {
        if (auto version = merged.find("version"); version != merged.end()) {
            setting.emplace_back("version", *version);
        }
    }
    return ConfigFile::rewriting(*text, setting, target.configURL);
}

bool installHooks(const HookInstallTarget& target) {
    auto text = ConfigFile::read(target.configURL);
    json settings = text ? parseSettings(*text, target.configURL) : json::object();
    auto [merged, changed] = mergeFor(target, settings);
    // A settled file is not touched: neither the settings nor the backup is written again.
    if (!changed) {
        return false;
    }
    // Rendered before anything is written: a refused rewrite must not have
    // replaced the older backup already.
    std::string newText = rendered(merged, text, target);
    // The new text is made in full beside the file before the backup is
    // touched: a write that cannot happen (a full disk, a folder we may not
    // write, a file that is not ours) must not cost the older backup.
    auto replacement = ConfigFile::prepareWrite(newText, target.configURL);
    if (text) {
        // The backup takes the settings file's mode: a private file holding
        // keys must not get a world-readable copy.
        ConfigFile::write(*text, target.backupURL,
                          ConfigFile::fileMode(target.configURL).value_or(0600));
    }
    // The settings are replaced only once the backup has been written.
    replacement.commit();
    return true;
}

bool hooksInstalled(const HookInstallTarget& target) {
    try {
        auto text = ConfigFile::read(target.configURL);
        if (!text) {
            return false;
        }
        // Compares by a trial merge that is thrown away, so the answer is also false for an old
        // command, a wrong time-out, a duplicate or a leftover under a stripped event.
        return !mergeFor(target, parseSettings(*text, target.configURL)).second;
    } catch (...) {
        // Any exception from reading, parsing or merging counts as not installed.
        return false;
    }
}

bool removeHooks(const HookInstallTarget& target) {
    auto removed = HookCleanup::withLock(
        [&] { return HookCleanup::strip(target.configURL, target.backupURL); });
    // An empty result means the lock was not obtained and nothing was stripped; it differs from a
    // false, which is returned to the caller as it is.
    if (!removed) {
        throw InstallFailure("Brimlatch could not open its hook lock (" +
                             HookCleanup::lockFile().string() + "), so the hook entries in " +
                             target.configURL.string() + " were left in place.");
    }
    return *removed;
}

void ensureHelperInstalled(const fs::path& bundledHelper) {
    fs::path installed = AppPaths::installedHelper();
    fs::path folder = installed.parent_path();
    std::error_code error;
    createPrivateFolders(folder, error);
    if (error) {
        throw fs::filesystem_error("cannot create the helper's folder", folder, error);
    }
    // The staging file sits in the target folder because rename cannot cross file systems.
    fs::path staging = folder / "spindrel.tmp";
    std::error_code ignored;
    // Clears what an interrupted run may have left; the error is ignored.
    fs::remove(staging, ignored);
    // The copy keeps the bundle copy's permission bits and reaches the disk
    // before the rename publishes it: after a power loss every hook would
    // otherwise run an empty "bin/spindrel".
    copyFileDurably(bundledHelper, staging);
    // rename() swaps the directory entry in one step: an agent starting a hook
    // sees either the old helper or the new one, never a partial file.
    fs::rename(staging, installed);
    // The rename changes the folder's own entries, and syncing the folder makes that change last
    // through a power loss.
    syncFolder(folder);
}

}  // namespace brimlatch::HookInstaller
