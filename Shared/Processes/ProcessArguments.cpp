/*
 * Turns the kernel's /proc records of a process into its arguments and environment in two steps:
 * read() packs cmdline, exe and environ into one byte block, and parse() unpacks such a block into
 * strings. lookup() chains the two, while commandLine() goes to cmdline alone. Nothing is kept
 * between calls, and read() takes the files one after another, so a block is not a single snapshot
 * of the process.
 */
#include "Shared/Processes/ProcessArguments.hpp"

#include <cstring>
#include <filesystem>

#include "Shared/Files/AtomicWrite.hpp"
#include "Shared/Text/UTF8.hpp"

namespace brimlatch::ProcessArguments {

namespace {

std::string procPath(int32_t pid, const char* file) {
    return "/proc/" + std::to_string(pid) + "/" + file;
}

/// The NUL-separated strings of a /proc file; the last one may lack its NUL.
std::vector<std::string_view> strings(std::string_view text) {
    // The views point into text, which must outlive them. A closing NUL adds no empty string but
    // an inner one does: "a\0\0b\0" gives "a", "" and "b".
    std::vector<std::string_view> result;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\0', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

}  // namespace

std::optional<std::string> read(int32_t pid) {
    if (pid <= 0) {
        return std::nullopt;
    }
    auto commandLine = readFile(procPath(pid, "cmdline"));
    auto environment = readFile(procPath(pid, "environ"));
    // An empty environment is accepted, an empty command line is not: arguments.front() below
    // needs at least one string.
    if (!commandLine || !environment || commandLine->empty()) {
        return std::nullopt;
    }
    auto arguments = strings(*commandLine);
    std::error_code error;
    std::string executable = std::filesystem::read_symlink(procPath(pid, "exe"), error).string();
    if (error || executable.empty()) {
        executable = arguments.front().empty() ? std::string("?") : std::string(arguments.front());
    }

    auto count = static_cast<int32_t>(arguments.size());
    std::string block(sizeof count, '\0');
    std::memcpy(block.data(), &count, sizeof count);
    block += executable;
    block += '\0';
    for (auto argument : arguments) {
        block += argument;
        block += '\0';
    }
    for (auto entry : strings(*environment)) {
        // An empty string marks the end of the environment for parse(), so none may be copied in
        // before the final one.
        if (entry.empty()) {
            break;
        }
        block += entry;
        block += '\0';
    }
    block += '\0';
    return block;
}

std::optional<std::vector<std::string>> commandLine(int32_t pid) {
    if (pid <= 0) {
        return std::nullopt;
    }
    auto text = readFile(procPath(pid, "cmdline"));
    if (!text || text->empty()) {
        return std::nullopt;
    }
    std::vector<std::string> arguments;
    for (auto argument : strings(*text)) {
        arguments.emplace_back(argument);
    }
    return arguments;
}

std::optional<Parsed> parse(std::string_view block) {
    if (block.size() <= 4) {
        return std::nullopt;
    }
    int32_t count = 0;
    std::memcpy(&count, block.data(), sizeof count);
    if (count < 0) {
        return std::nullopt;
    }
    size_t at = block.find('\0', 4);
    if (at == std::string_view::npos) {
        at = block.size();
    }
    while (at < block.size() && block[at] == '\0') {
        ++at;
    }
    // Clamping to the block's size lets the last string lack its NUL: with 10 bytes and no NUL
    // left, end is 10 and at becomes 10, not 11, so the callers' at < block.size() tests stay
    // valid.
    auto nextString = [&]() {
        size_t end = block.find('\0', at);
        if (end == std::string_view::npos) {
            end = block.size();
        }
        std::string_view piece = block.substr(at, end - at);
        at = std::min(end + 1, block.size());
        return piece;
    };

    Parsed parsed;
    // Each pass uses up at least one byte, so an oversized count stops at the end of the block.
    for (int32_t i = 0; i < count; ++i) {
        if (at >= block.size()) {
            return std::nullopt;
        }
        parsed.arguments.push_back(repairingUTF8(nextString()));
    }
    while (at < block.size()) {
        std::string_view entry = nextString();
        if (entry.empty()) {
            break;
        }
        // Only the first "=" splits the entry: "A=b=c" gives the name "A" and the value "b=c".
        size_t equals = entry.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        parsed.environment.insert_or_assign(repairingUTF8(entry.substr(0, equals)),
                                            repairingUTF8(entry.substr(equals + 1)));
    }
    return parsed;
}

std::optional<Parsed> lookup(int32_t pid) {
    auto block = read(pid);
    if (!block) {
        return std::nullopt;
    }
    return parse(*block);
}

}  // namespace brimlatch::ProcessArguments
