/*
 * Names the agent program behind a process by matching its paths, and walks a list of ancestor ids
 * to find a different agent further out. agentOf() collects the executable link and the arguments
 * of a live process and passes them to agent(), which tries agentOfPath() on one after the other
 * until a path matches. outerAgent() reads no process itself: it asks the `identify` function it
 * is given, so any source of names will do.
 */
#include "Ingestion/Processes/NestedAgentRun.hpp"

#include <unistd.h>

#include <array>
#include <limits>

#include "Core/Text/LastPathComponent.hpp"
#include "Shared/Processes/ProcessArguments.hpp"
#include "Shared/Text/UTF8.hpp"

namespace brimlatch::NestedAgentRun {
namespace {

constexpr std::array<std::string_view, 6> agentNames = {"claude", "codex", "cursor-agent",
                                                        "gemini", "qwen",  "opencode"};

// Install folders are tested before the file name, because the last component there may be a
// version or a script: "/x/@google/gemini-cli/dist/index.js" is "gemini", though "index.js"
// matches no name.
std::optional<std::string> agentOfPath(std::string_view path) {
    auto contains = [&](std::string_view fragment) {
        return path.find(fragment) != std::string_view::npos;
    };
    if (contains("/claude/versions/") || contains("/@anthropic-ai/claude-code/")) {
        return "claude";
    }
    if (contains("/cursor-agent/")) {
        return "cursor-agent";
    }
    if (contains("/@google/gemini-cli/")) {
        return "gemini";
    }
    if (contains("/@qwen-code/")) {
        return "qwen";
    }
    std::string_view last = lastPathComponent(path);
    for (std::string_view name : agentNames) {
        if (last == name) {
            return std::string(name);
        }
    }
    return std::nullopt;
}

std::optional<std::string> executablePath(std::int32_t pid) {
    std::array<char, 4096> buffer{};
    std::string link = "/proc/" + std::to_string(pid) + "/exe";
    // readlink() adds no terminating NUL, so the string below is built from the returned length.
    ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
    if (length <= 0) {
        return std::nullopt;
    }
    return repairingUTF8(std::string_view(buffer.data(), static_cast<std::size_t>(length)));
}

}  // namespace

std::optional<std::string> agent(const std::optional<std::string>& executable,
                                 const std::vector<std::string>& arguments) {
    if (executable) {
        if (auto found = agentOfPath(*executable)) {
            return found;
        }
    }
    // Later arguments are left out, since they may be a user's own text or files that merely
    // mention an agent's folder. With {"node", "/x/@qwen-code/cli.js"} the first gives nothing and
    // the second gives "qwen".
    for (std::size_t i = 0; i < arguments.size() && i < 2; ++i) {
        if (auto found = agentOfPath(arguments[i])) {
            return found;
        }
    }
    return std::nullopt;
}

std::optional<std::string> agentOf(std::int64_t pid) {
    // Checked before the cast: 4294967297 would narrow to 1 and name an unrelated process.
    if (pid <= 0 || pid > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    auto id = static_cast<std::int32_t>(pid);
    auto parsed = ProcessArguments::lookup(id);
    return agent(executablePath(id), parsed ? parsed->arguments : std::vector<std::string>{});
}

std::optional<std::string> outerAgent(const std::vector<std::int64_t>& chain,
                                      std::string_view engine, const Identify& identify) {
    auto own = chain.begin();
    for (; own != chain.end(); ++own) {
        if (identify(*own) == std::optional<std::string>(engine)) {
            break;
        }
    }
    if (own == chain.end()) {
        return std::nullopt;
    }
    for (auto it = std::next(own); it != chain.end(); ++it) {
        auto name = identify(*it);
        // Unnamed processes and further ones of the same engine are stepped over. For engine
        // "codex" and a chain identified as codex, nothing, codex, claude, the answer is "claude".
        if (name && *name != engine) {
            return name;
        }
    }
    return std::nullopt;
}

}  // namespace brimlatch::NestedAgentRun
