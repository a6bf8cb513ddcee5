/*
 * Runs real X programs against a test's display and waits for what they do by polling. Long-lived
 * programs are held by a peer object that ends them on destruction, while one-shot tools run to
 * their end and return their output. The event witness and the window manager are both built on a
 * peer and count as ready only after the tools, or a probe window, show that they work. Those
 * checks share one polling loop, since the changes come from other processes.
 */
#include "tests/Support/X11Peers.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <thread>

#include <xcb/xcb.h>

#include "Platform/Display/X11Connection.hpp"

extern char** environ;

namespace brimlatch::testing {

X11Peer::X11Peer(const std::string& display, const std::string& program,
                 const std::vector<std::string>& arguments) {
    // Made before the fork: the child of a process with other threads may
    // only make calls that take no lock until it execs.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    // The inherited DISPLAY is left out below, so the program finds exactly one entry, the one
    // given here.
    std::vector<std::string> environment{"DISPLAY=" + display};
    for (char** entry = environ; *entry; ++entry) {
        if (std::string_view(*entry).rfind("DISPLAY=", 0) != 0) {
            environment.emplace_back(*entry);
        }
    }
    // Pointers are taken only once the list is complete, because a growing vector moves its
    // strings and would leave earlier pointers dangling.
    std::vector<char*> envp;
    for (auto& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    // A failed fork leaves -1 here, which hasEnded reports as ended and the destructor ignores. A
    // program that cannot be executed exits with 127 and is found ended the same way.
    pid_ = ::fork();
    if (pid_ == 0) {
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execvpe(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
}

X11Peer::~X11Peer() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

// Polls without blocking. Once the child is reaped its id is dropped, so pid() answers -1 from
// then on and the destructor does not signal a number the system may have reused.
bool X11Peer::hasEnded() {
    if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
    }
    return pid_ <= 0;
}

RunResult runOnDisplay(const std::string& display, const std::string& tool,
                       const std::vector<std::string>& arguments) {
    RunOptions options;
    options.environment["DISPLAY"] = display;
    return runProgram("/usr/bin/" + tool, arguments, options);
}

EventWitness::EventWitness(const std::string& display, const std::string& geometry) {
    // The process id separates test programs running side by side, and the counter separates
    // witnesses within one. In process 4321 the first witness gets the log xev-4321-0.log and the
    // title witness-4321-1, because the title reads the counter after it was raised.
    static std::atomic<int> made{0};
    log_ = (std::filesystem::temp_directory_path() /
            ("xev-" + std::to_string(::getpid()) + "-" + std::to_string(made++) + ".log"))
               .string();
    std::filesystem::remove(log_);
    const std::string title = "witness-" + std::to_string(::getpid()) + "-" + std::to_string(made);
    // Line-buffered, so that each event is in the log as soon as xev has it.
    peer_ = std::make_unique<X11Peer>(
        display, "sh",
        std::vector<std::string>{"-c", "exec stdbuf -oL xev -name " + title + " -geometry " +
                                           geometry + " -event button -event mouse > " + log_});
    // Ready needs both answers: xdotool finds the window by its title, and wmctrl can list
    // windows, which takes a running window manager.
    ready_ = eventually([&] {
        return !runOnDisplay(display, "xdotool", {"search", "--name", title}).out.empty() &&
               runOnDisplay(display, "wmctrl", {"-l"}).exitCode == 0;
    });
}

EventWitness::~EventWitness() {
    // xev has to end before its log is removed. The shell command uses exec, so the peer's process
    // id is xev's own and the signal reaches it directly.
    peer_.reset();
    std::filesystem::remove(log_);
}

// Reads the whole log again on each call. Only lines that begin with the event's name count, so a
// click adds one for its press and nothing for its release. A log that cannot be opened counts as
// zero.
int EventWitness::presses() const {
    std::ifstream in(log_);
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        if (line.rfind("ButtonPress event", 0) == 0) {
            ++count;
        }
    }
    return count;
}

namespace {

/// Whether the window manager maps a window asked to be shown. openbox names
/// itself on the root window before it has gone through the windows already
/// there, and a map asked in between is lost; so a manager counts as started
/// only once it has mapped a probe of ours. The probe asks for no focus, and
/// is asked again while it stays unmapped.
bool mapsWindows(const std::string& display, std::chrono::milliseconds limit) {
    auto connection = X11Connection::open(display);
    if (!connection) {
        return false;
    }
    xcb_connection_t* c = connection->get();
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    // WM_HINTS with only the input hint, set to false.
    const std::uint32_t hints[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, probe, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
                        9, hints);
    // The clock's epoch lies far enough back that the first check already asks for the window to
    // be mapped.
    auto asked = std::chrono::steady_clock::time_point{};
    const bool mapped = eventually(
        [&] {
            // The reply belongs to the caller and must be freed. It is null when the request
            // fails, which counts as not viewable.
            auto* attributes =
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, probe), nullptr);
            const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            // The condition is checked about every 10 ms, but the map request is repeated at most
            // about once a second.
            if (!viewable && std::chrono::steady_clock::now() - asked > std::chrono::seconds(1)) {
                xcb_map_window(c, probe);
                xcb_flush(c);
                asked = std::chrono::steady_clock::now();
            }
            return viewable;
        },
        limit);
    xcb_destroy_window(c, probe);
    // Waiting for any reply makes sure the server has handled the earlier destroy request, so the
    // probe is gone before the caller goes on.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return mapped;
}

}  // namespace

std::unique_ptr<X11Peer> startWindowManager(const std::string& display,
                                            std::chrono::milliseconds limit) {
    auto start = [&] {
        return std::make_unique<X11Peer>(display, "openbox",
                                         std::vector<std::string>{"--sm-disable"});
    };
    // Taken before the first start, so that both waiting stages draw on the same limit.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto windowManager = start();
    const bool answers = eventually(
        [&] {
            // Replacing an ended manager destroys the old peer, which has already been reaped and
            // so signals nothing.
            if (windowManager->hasEnded()) {
                windowManager = start();
                return false;
            }
            // wmctrl -m asks for the window manager's details and fails while none has announced
            // itself.
            return runOnDisplay(display, "wmctrl", {"-m"}).exitCode == 0;
        },
        limit);
    if (!answers) {
        return nullptr;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The probe gets at least one second even when the first stage used up the limit: with 60 s
    // allowed and an answer after 59.7 s, the remaining 300 ms are raised to 1000. If the probe is
    // never mapped, the local pointer ends the manager on return.
    return mapsWindows(display, std::max(left, std::chrono::milliseconds(1000)))
               ? std::move(windowManager)
               : nullptr;
}

// The condition is checked before the clock, so it runs at least once even with a limit of zero.
// The limit is not a hard bound, since a slow condition is never interrupted.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::uint32_t inputFocus(X11Connection& connection) {
    xcb_connection_t* c = connection.get();
    auto* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    // Zero means that no reply came, but is also what the server reports when no window has the
    // focus.
    const std::uint32_t focused = reply ? reply->focus : 0;
    std::free(reply);
    return focused;
}

}  // namespace brimlatch::testing
