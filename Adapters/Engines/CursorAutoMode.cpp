/*
 * Works out whether a Cursor agent among an event's ancestor processes runs in a mode that
 * approves by itself. The event overload collects the arguments and environment of each ancestor,
 * finds the nearest agent and reads the configuration file that agent would use. The overload on
 * plain arguments then decides, with command-line options taking precedence over the configured
 * mode. An empty result means that no agent or no such mode was found.
 */
#include "Adapters/Engines/CursorAutoMode.hpp"

#include <limits>
#include <nlohmann/json.hpp>

#include "Core/Coding/PayloadValue.hpp"
#include "Core/Text/LastPathComponent.hpp"
#include "Shared/Files/AtomicWrite.hpp"
#include "Shared/Paths/AppPaths.hpp"
#include "Shared/Processes/ProcessArguments.hpp"
#include "Shared/Text/JSONInput.hpp"

namespace brimlatch::CursorAutoMode {

bool isAgent(const std::vector<std::string>& arguments) {
    if (arguments.empty()) {
        return false;
    }
    std::string_view program = lastPathComponent(arguments.front());
    if (program == "agent" || program == "cursor-agent") {
        return true;
    }
    // Covers an agent started through an interpreter, where the script is a later argument:
    // {"node", "/x/cursor-agent/versions/1/index.js"} matches at index 1. Only indexes 0 to 3 are
    // looked at, so a path deep in the argument list does not count.
    for (std::size_t i = 0; i < arguments.size() && i < 4; ++i) {
        const std::string& argument = arguments[i];
        if (argument.find("/cursor-agent/versions/") != std::string::npos &&
            argument.ends_with("/index.js")) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> mode(const std::vector<std::vector<std::string>>& ancestorArguments,
                                const std::optional<std::string>& approvalMode) {
    const std::vector<std::string>* agent = nullptr;
    for (const auto& arguments : ancestorArguments) {
        if (isAgent(arguments)) {
            agent = &arguments;
            break;
        }
    }
    if (!agent) {
        return std::nullopt;
    }
    bool force = false;
    bool autoReview = false;
    // Starts at 1 because index 0 is the program. {"agent", "--", "--force"} sets nothing, since
    // the loop ends at "--".
    for (std::size_t i = 1; i < agent->size(); ++i) {
        const std::string& option = (*agent)[i];
        if (option == "--") {
            break;  // what follows is passed on as text
        }
        force = force || option == "-f" || option == "--force" || option == "--yolo";
        autoReview = autoReview || option == "--auto-review";
    }
    // Force is tested first, so it names the mode when both options are given.
    if (force) {
        return "Cursor's Run Everything (--force)";
    }
    if (autoReview) {
        return "Cursor's Auto-review";
    }
    // An absent approvalMode compares unequal to both texts and ends in the empty result.
    if (approvalMode == "unrestricted") {
        return "Cursor's Run Everything (approvalMode unrestricted)";
    }
    if (approvalMode == "auto-review") {
        return "Cursor's Auto-review (approvalMode auto-review)";
    }
    return std::nullopt;
}

std::optional<std::string> approval(const std::filesystem::path& configAt) {
    auto text = readFile(configAt);
    // The nesting is checked before parsing, because a very deep document could exhaust the stack
    // when handled recursively.
    if (!text || JSONInput::nestsTooDeeply(*text)) {
        return std::nullopt;
    }
    // The last argument turns exceptions off: malformed text yields a discarded value instead of a
    // throw.
    auto config = nlohmann::json::parse(*text, nullptr, false);
    if (const std::string* value = payload::text(config, "approvalMode")) {
        return *value;
    }
    return std::nullopt;
}

std::optional<std::string> mode(const HookEvent& event) {
    std::vector<std::vector<std::string>> arguments;
    std::vector<std::map<std::string, std::string>> environments;
    std::size_t count = std::min(event.ancestorPIDs.size(), ancestorLimit);
    for (std::size_t i = 0; i < count; ++i) {
        std::int64_t pid = event.ancestorPIDs[i];
        // The range is checked before narrowing to 32 bits; otherwise 4294967297 would turn into 1
        // and another process would be read.
        if (pid <= 0 || pid > std::numeric_limits<std::int32_t>::max()) {
            continue;
        }
        if (auto parsed = ProcessArguments::lookup(static_cast<std::int32_t>(pid))) {
            // Both lists grow together, so one index names the same process in each, even when
            // some ancestors were skipped.
            arguments.push_back(std::move(parsed->arguments));
            environments.push_back(std::move(parsed->environment));
        }
    }
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (isAgent(arguments[i])) {
            // The directory follows the agent's own environment, not this application's. The call
            // below searches the same list again and stops at the same entry, as both searches
            // take the first match, so the options and the configuration belong to one process.
            auto config = AppPaths::cursorConfigDirectory(environments[i]) / "cli-config.json";
            return mode(arguments, approval(config));
        }
    }
    return std::nullopt;
}

}  // namespace brimlatch::CursorAutoMode
