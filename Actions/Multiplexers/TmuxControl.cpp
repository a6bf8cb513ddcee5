/*
 * Drives one tmux server through its command line and turns the printed listings into values. The
 * instance methods build a command, pass it to the common runner and hand the text to a static
 * parser, so parsing works on plain strings without a server. Their format strings and the parsers
 * must change together, since fields are recognised by position and by the "%" and "$" prefixes of
 * tmux identifiers. Finding the executable is separate from this and shares one process-wide cache
 * behind a mutex.
 */
#include "Actions/Multiplexers/TmuxControl.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "Core/Runtime/Mutex.hpp"
#include "Shared/Paths/ShellEnvironment.hpp"
#include "Shared/Processes/HelperProcess.hpp"
#include "Shared/Text/TextTrimming.hpp"

namespace brimlatch {

namespace {

// Allocated once and never freed, so a background thread still searching while the process exits
// cannot meet a destroyed mutex.
Mutex<std::optional<std::string>>& binaryCache() {
    static auto* cache = new Mutex<std::optional<std::string>>(std::nullopt);
    return *cache;
}

constexpr std::chrono::seconds shellLimit{10};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> found;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty()) {
            found.push_back(line);
        }
    }
    return found;
}

std::vector<std::string> pieces(const std::string& line) {
    std::vector<std::string> found;
    std::istringstream stream(line);
    for (std::string piece; stream >> piece;) {
        found.push_back(piece);
    }
    return found;
}

/// A decimal integer with an optional sign, the whole text.
std::optional<std::int64_t> integer(std::string_view text) {
    // from_chars accepts a minus sign but no plus sign, so the plus is dropped first. "+12" gives
    // 12, while "12a" is refused because parsing ends before the "a".
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> number(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // strtod stops quietly at the first character it cannot use. Comparing the end pointer refuses
    // "12.5x" instead of reading it as 12.5.
    if (end != text.c_str() + text.size()) {
        return std::nullopt;
    }
    return value;
}

bool isExecutableFile(const std::string& path) {
    // The error_code overload makes a missing or unreadable path come out as false rather than as
    // an exception. The file type is tested as well because a directory can also pass the X_OK
    // check.
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error) &&
           ::access(path.c_str(), X_OK) == 0;
}

std::string device(const std::string& tty) {
    return "/dev/" + tty;
}

std::string_view trimmedLineBreaks(std::string_view text) {
    while (!text.empty() && (text.front() == '\n' || text.front() == '\r')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

std::optional<std::string> TmuxControl::run(const std::vector<std::string>& arguments) const {
    // "-S" is an option of tmux itself, not of a command, so it has to come before the command
    // name in `arguments`.
    std::vector<std::string> argv{"-S", socketPath};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    auto output = HelperProcess::run(executable, argv, std::nullopt, commandLimit);
    return output ? output->text() : std::nullopt;
}

bool TmuxControl::focus(const std::string& pane,
                        const std::optional<std::string>& clientTTY) const {
    std::vector<std::string> switching{"switch-client"};
    if (clientTTY) {
        switching.insert(switching.end(), {"-c", device(*clientTTY)});
    }
    switching.insert(switching.end(), {"-t", pane});
    // Each step is tried whatever the one before did; the check below decides.
    run(switching);
    run({"select-window", "-t", pane});
    run({"select-pane", "-t", pane});
    std::vector<std::string> asking{"display-message", "-p"};
    if (clientTTY) {
        asking.insert(asking.end(), {"-c", device(*clientTTY)});
    }
    asking.push_back("#{pane_id}");
    auto shown = run(asking);
    // tmux answers with an identifier such as "%3" and a line break, hence the trimming. `pane`
    // must be in that form too: a target like "main:1.0" could be switched to but would never
    // compare equal here.
    return shown && trimmedASCIIWhiteSpace(*shown) == pane;
}

std::optional<TmuxControl::View> TmuxControl::view(const std::string& clientTTY) const {
    // The title comes last because it may contain spaces, while the two fields before it cannot.
    // "T:" makes tmux expand the formats inside the option's value, giving the finished title
    // rather than its template.
    auto output = run({"display-message", "-p", "-c", device(clientTTY),
                       "#{pane_id} #{set-titles} #{T:set-titles-string}"});
    return output ? parseView(*output) : std::nullopt;
}

std::vector<MultiplexerClient> TmuxControl::clients() const {
    auto output = run({"list-clients", "-F", "#{client_pid} #{client_tty} #{client_activity}"});
    return output ? parseClients(*output) : std::vector<MultiplexerClient>{};
}

// The lone ";" is an argument of its own, which tmux reads as the separator between two commands.
// Both listings arrive in one output, clients first, and parseHolders tells their lines apart.
std::vector<std::int64_t> TmuxControl::clientsHolding(const std::string& pane) const {
    // One command line: the two listings describe the same moment.
    auto output = run({"list-clients", "-F", "#{client_pid} #{session_id}", ";", "list-panes", "-a",
                       "-F", "#{pane_id} #{session_id}"});
    return output ? parseHolders(*output, pane) : std::vector<std::int64_t>{};
}

std::optional<std::string> TmuxControl::listPanes() const {
    return run({"list-panes", "-a", "-F", "#{pane_id} #{pane_pid}"});
}

std::optional<std::string> TmuxControl::capturePane(const std::string& pane) const {
    // "-p" prints the text to standard output; without it tmux would store the capture in a paste
    // buffer and nothing would be returned.
    return run({"capture-pane", "-p", "-t", pane});
}

std::optional<std::string> TmuxControl::locateBinary() {
    // Debian has no /bin/zsh: the user's own login shell searches instead.
    return locateBinary({"/opt/homebrew/bin/tmux", "/usr/local/bin/tmux", "/usr/bin/tmux"},
                        ShellEnvironment::userShell());
}

std::optional<std::string> TmuxControl::locateBinary(const std::vector<std::string>& places,
                                                     const std::string& shell) {
    // A remembered path wins over both arguments and is returned without looking at the disk
    // again, so `places` and `shell` matter only until the first success.
    if (auto cached = binaryCache().value()) {
        return cached;
    }
    // Searched outside the lock: two first callers may both search.
    std::optional<std::string> found;
    for (const std::string& place : places) {
        if (isExecutableFile(place)) {
            found = place;
            break;
        }
    }
    if (!found) {
        // "-l" makes it a login shell, so a PATH set in the user's profile counts. The output may
        // be something other than a path, such as an alias definition or text printed by the
        // profile, so it is accepted only if it names an executable file.
        auto output =
            HelperProcess::run(shell, {"-lc", "command -v tmux"}, std::nullopt,
                               std::chrono::duration_cast<std::chrono::milliseconds>(shellLimit));
        auto text = output ? output->text() : std::nullopt;
        if (text) {
            std::string path(trimmedASCIIWhiteSpace(*text));
            if (isExecutableFile(path)) {
                found = path;
            }
        }
    }
    if (found) {
        binaryCache().setValue(found);
    }
    return found;
}

std::optional<std::string> TmuxControl::serverSocket(
    const std::vector<ProcessFacts::UnixSocket>& sockets) {
    for (const auto& socket : sockets) {
        if (socket.peer == 0 && socket.path) {
            return socket.path;
        }
    }
    return std::nullopt;
}

std::optional<std::string> TmuxControl::pane(const std::vector<std::int64_t>& containing,
                                             const std::string& listPanesOutput) {
    // The order of the listing decides, not the order of `containing`: if two panes match, the one
    // listed first is returned. With {812, 700, 1} and the lines "%0 350" and "%4 700", the answer
    // is "%4".
    for (const std::string& line : lines(listPanesOutput)) {
        auto parts = pieces(line);
        if (parts.size() != 2) {
            continue;
        }
        auto pid = integer(parts[1]);
        if (pid && std::find(containing.begin(), containing.end(), *pid) != containing.end()) {
            return parts[0];
        }
    }
    return std::nullopt;
}

std::vector<MultiplexerClient> TmuxControl::parseClients(const std::string& output) {
    std::vector<MultiplexerClient> clients;
    for (const std::string& line : lines(output)) {
        auto parts = pieces(line);
        if (parts.size() < 2) {
            continue;
        }
        auto pid = integer(parts[0]);
        if (!pid) {
            continue;
        }
        MultiplexerClient client{*pid, std::nullopt, std::nullopt};
        std::string tty = parts[1];
        // The terminal is kept without its directory, the form that device() completes again:
        // "/dev/pts/3" is stored as "pts/3".
        if (tty.rfind("/dev/", 0) == 0) {
            tty.erase(0, 5);
        }
        if (!tty.empty()) {
            client.tty = tty;
        }
        // A missing or unreadable activity time does not drop the client; it only leaves
        // lastActive empty.
        if (parts.size() > 2) {
            if (auto seconds = number(parts[2])) {
                client.lastActive = Date::fromUnixSeconds(*seconds);
            }
        }
        clients.push_back(client);
    }
    return clients;
}

std::vector<std::int64_t> TmuxControl::parseHolders(const std::string& output,
                                                    const std::string& pane) {
    std::vector<std::pair<std::int64_t, std::string>> clientSessions;
    std::vector<std::string> holdingSessions;
    for (const std::string& line : lines(output)) {
        auto parts = pieces(line);
        // Every useful line ends in a session identifier, which starts with "$". The first field
        // then tells the two kinds apart: a pane identifier such as "%4" is not an integer, so
        // panes other than the sought one fall through both branches.
        if (parts.size() != 2 || parts[1].rfind('$', 0) != 0) {
            continue;
        }
        if (parts[0] == pane) {
            holdingSessions.push_back(parts[1]);
        } else if (auto pid = integer(parts[0])) {
            clientSessions.emplace_back(*pid, parts[1]);
        }
    }
    std::vector<std::int64_t> holders;
    // Matching waits until all lines are read, because the client lines come before the pane
    // lines. For pane "%4", the lines "812 $1", "900 $2" and "%4 $1" give {812}. A session noted
    // twice still yields each client line once.
    for (const auto& [pid, session] : clientSessions) {
        if (std::find(holdingSessions.begin(), holdingSessions.end(), session) !=
            holdingSessions.end()) {
            holders.push_back(pid);
        }
    }
    return holders;
}

std::optional<TmuxControl::View> TmuxControl::parseView(const std::string& output) {
    std::string_view text = trimmedLineBreaks(output);
    std::vector<std::string> parts;
    // Only the first two spaces split the text, so the title keeps its inner spacing: "%3 1 my
    // notes" becomes "%3", "1" and "my  notes".
    while (parts.size() < 2) {
        auto space = text.find(' ');
        if (space == std::string_view::npos) {
            break;
        }
        parts.emplace_back(text.substr(0, space));
        text.remove_prefix(space + 1);
    }
    parts.emplace_back(text);
    // Two fields are enough, since the title may be missing altogether. The "%" check refuses
    // output that does not begin with a pane identifier.
    if (parts.size() < 2 || parts[0].rfind('%', 0) != 0) {
        return std::nullopt;
    }
    std::string_view title = parts.size() == 3 ? parts[2] : std::string_view{};
    while (!title.empty() && (title.front() == ' ' || title.front() == '\t')) {
        title.remove_prefix(1);
    }
    while (!title.empty() && (title.back() == ' ' || title.back() == '\t')) {
        title.remove_suffix(1);
    }
    View view{parts[0], std::nullopt};
    // The title string has a value even while set-titles is off, but tmux then does not send it to
    // the terminal. It counts only when the option reads "1".
    if (parts[1] == "1" && !title.empty()) {
        view.title = std::string(title);
    }
    return view;
}

#ifdef BRIMLATCH_TESTING
// Lets a test run the search again; otherwise the first path found would serve for the rest of the
// process.
void TmuxControl::forgetBinaryForTesting() {
    binaryCache().setValue(std::nullopt);
}
#endif

}  // namespace brimlatch
