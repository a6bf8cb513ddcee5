// What the glance watcher costs the main thread, on the application's own
// main actor and desktop readers: ten finished sessions in the panes of a
// tmux server whose client runs in the xterm in front. Run by
// glance_tmux.sh on a desktop it sets up.
//
//     glance_bench TMUX_SOCKET SHOWN_WINDOW COVER_WINDOW
//
// Three figures against their goals: the main-thread time of one look (p95
// over 60 looks at most 20 ms); the longest the main thread is held while
// the tmux server is stopped (at most 200 ms); and the looks made in 30 s
// while the application in front hosts no unread finish (none). Exits 1
// when a goal is missed.
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Actions/Glance/GlanceWatcher.hpp"
#include "Actions/Multiplexers/TmuxControl.hpp"
#include "App/Shell/AppRuntime.hpp"
#include "App/Shell/AtSpiAccessibilityTree.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Shared/Processes/HelperProcess.hpp"
#include "Shared/Processes/ProcessArguments.hpp"
#include "Shared/Processes/ProcessTree.hpp"
#include "Shared/Processes/TerminalEnvironment.hpp"

namespace {

using namespace brimlatch;
using namespace std::chrono_literals;
using Milliseconds = std::chrono::duration<double, std::milli>;

void xdotool(const std::vector<std::string>& arguments) {
    HelperProcess::run("/usr/bin/xdotool", arguments, std::nullopt, 5s);
}

/// Runs the event loop for `length`, or until `done`.
void spin(
    std::chrono::milliseconds length, const std::function<bool()>& done = [] { return false; }) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < length.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

/// The main-thread time of every call the watcher makes to the desktop,
/// summed per look (a look ends with its observation).
struct Meter {
    Milliseconds pending{};
    std::vector<Milliseconds> looks;
    int calls = 0;

    template <class Result, class... Arguments>
    std::function<Result(Arguments...)> timed(std::function<Result(Arguments...)> call,
                                              bool endsLook = false) {
        return [this, call = std::move(call), endsLook](Arguments... arguments) {
            ++calls;
            const auto start = std::chrono::steady_clock::now();
            auto result = call(arguments...);
            pending += std::chrono::steady_clock::now() - start;
            if (endsLook) {
                looks.push_back(pending);
                pending = {};
            }
            return result;
        };
    }
};

double percentile(std::vector<Milliseconds> values, double share) {
    std::sort(values.begin(), values.end());
    auto index = static_cast<std::size_t>(std::ceil(share * double(values.size()))) - 1;
    return values[std::min(index, values.size() - 1)].count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s TMUX_SOCKET SHOWN_WINDOW COVER_WINDOW\n", argv[0]);
        return 2;
    }
    QCoreApplication application(argc, argv);
    AppRuntime runtime;
    Accessibility::install(AtSpiAccessibilityTree::system());
    const auto tmuxBinary = TmuxControl::locateBinary();
    if (!tmuxBinary) {
        std::fprintf(stderr, "no tmux\n");
        return 1;
    }
    const TmuxControl tmux{*tmuxBinary, argv[1]};
    const std::string shown = argv[2];
    const std::string cover = argv[3];
    const int serverPID =
        std::atoi(tmux.run({"display-message", "-p", "#{pid}"}).value_or("0").c_str());

    const auto folder =
        std::filesystem::temp_directory_path() / ("glance-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    SessionStore store(folder / "sessions.json",
                       std::make_shared<SilenceRuleStore>(folder / "silence-rules.json"));
    std::istringstream panes(tmux.run({"list-panes", "-a", "-F", "#{pane_pid}"}).value_or(""));
    int count = 0;
    for (int agent = 0; panes >> agent;) {
        Session made;
        made.id = "claude:bench-" + std::to_string(count++);
        made.cwd = "/";
        made.terminal.ownerPID = agent;
        if (auto info = ProcessTree::info(agent)) {
            made.terminal.tty = info->terminalName();
        }
        if (auto parsed = ProcessArguments::lookup(agent)) {
            made.terminal.env = TerminalEnvironment::capture(parsed->environment);
        }
        made.status = SessionStatus::working();
        store.upsert(made, true, SessionStore::Admission::immediate);
        store.send(CardEvent::turnEnded(CardEvent::TurnOutcome::finished("Done"),
                                        CardEvent::Evidence::reported()),
                   made.id, true, currentDate());
    }

    Meter meter;
    auto environment = GlanceWatcher::Environment::live();
    environment.frontmost = meter.timed(environment.frontmost);
    environment.applications = meter.timed(environment.applications);
    environment.readPanes = meter.timed(environment.readPanes);
    environment.observe = meter.timed(environment.observe, true);
    GlanceWatcher watcher(store, environment);
    // Nothing is marked, so that every look has all ten to weigh.
    watcher.dwell = std::chrono::hours(1);
    watcher.pollInterval = 100ms;

    xdotool({"windowactivate", "--sync", shown});
    watcher.start();
    spin(300s, [&] { return meter.looks.size() >= 60; });
    bool met = true;
    if (meter.looks.size() < 60) {
        std::fprintf(stderr, "only %zu looks were made\n", meter.looks.size());
        return 1;
    }
    const double p95 = percentile(meter.looks, 0.95);
    std::printf(
        "one look at %d unread finishes in tmux panes: median %.2f ms, p95 %.2f ms of "
        "main-thread time (60 looks); goal p95 20 ms\n",
        count, percentile(meter.looks, 0.5), p95);
    met = met && p95 <= 20;

    // The tmux server stops answering: the main thread keeps going.
    ::kill(serverPID, SIGSTOP);
    QElapsedTimer sinceLast;
    sinceLast.start();
    qint64 longest = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout,
                     [&] { longest = std::max(longest, sinceLast.restart()); });
    tick.start(5);
    spin(15s);
    tick.stop();
    ::kill(serverPID, SIGCONT);
    std::printf(
        "with the tmux server stopped for 15 s the main thread was held at most %lld ms; "
        "goal 200 ms\n",
        static_cast<long long>(longest));
    met = met && longest <= 200;

    // Another terminal in front, hosting nothing unread: no look at all.
    xdotool({"windowactivate", "--sync", cover});
    spin(15s, [&] { return !watcher.isPolling(); });
    const int before = meter.calls;
    spin(30s);
    const int calls = meter.calls - before;
    std::printf("with no unread finish in front: %d reads of the desktop in 30 s; goal none\n",
                calls);
    met = met && calls == 0 && !watcher.isPolling();

    watcher.stop();
    Accessibility::install(nullptr);
    std::filesystem::remove_all(folder);
    return met ? 0 : 1;
}
