// How long a jump takes from the press to the landing, on the application's
// own main actor and desktop readers: an agent in a tmux pane that an xterm
// shows while another xterm covers it. Run by jump_tmux.sh on a desktop it
// sets up; the goal is a 95th percentile of at most 400 ms.
//
//     jump_bench TMUX_SOCKET AGENT_PID SHOWN_PID COVER_WINDOW [ROUNDS]
//
// Before every round the covering xterm is brought to the front and another
// pane selected, so that each jump has both things to do. Prints the median,
// 95th percentile and slowest jump; exits 1 when a jump fails to land or the
// 95th percentile is over the goal.
#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Actions/Jump/JumpFeedback.hpp"
#include "Actions/Landing/JumpController.hpp"
#include "Actions/Multiplexers/TmuxControl.hpp"
#include "App/Shell/AppRuntime.hpp"
#include "App/Shell/AtSpiAccessibilityTree.hpp"
#include "Shared/Processes/HelperProcess.hpp"
#include "Shared/Processes/ProcessArguments.hpp"
#include "Shared/Processes/ProcessTree.hpp"

namespace {

using namespace brimlatch;
using namespace std::chrono_literals;

std::optional<std::string> xdotool(const std::vector<std::string>& arguments) {
    auto output = HelperProcess::run("/usr/bin/xdotool", arguments, std::nullopt, 5s);
    return output ? output->text() : std::nullopt;
}

std::optional<int> activePID() {
    auto out = xdotool({"getactivewindow", "getwindowpid"});
    if (!out)
        return std::nullopt;
    try {
        return std::stoi(*out);
    } catch (...) {
        return std::nullopt;
    }
}

bool waitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s TMUX_SOCKET AGENT_PID SHOWN_PID COVER_WINDOW [ROUNDS]\n",
                     argv[0]);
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
    const int agent = std::atoi(argv[2]);
    const int shown = std::atoi(argv[3]);
    const std::string cover = argv[4];
    const int rounds = argc > 5 ? std::atoi(argv[5]) : 20;
    constexpr auto goal = 400ms;

    Session session;
    session.id = "claude:bench";
    session.cwd = "/";
    session.terminal.ownerPID = agent;
    if (auto info = ProcessTree::info(agent))
        session.terminal.tty = info->terminalName();
    if (auto parsed = ProcessArguments::lookup(agent))
        session.terminal.env = parsed->environment;

    auto feedback = std::make_shared<JumpFeedback>();
    auto environment = std::make_shared<JumpController::Environment>(
        JumpController::Environment::live(nullptr, feedback, [](const Session&) {}));

    std::vector<std::chrono::duration<double, std::milli>> times;
    for (int round = 0; round < rounds; ++round) {
        tmux.run({"select-pane", "-t", "%0"});
        xdotool({"windowactivate", cover});
        if (!waitFor([&] { return activePID() != shown; })) {
            std::fprintf(stderr, "the covering window did not come to the front\n");
            return 1;
        }
        const auto start = std::chrono::steady_clock::now();
        if (!JumpController::jump(session, environment, [environment](Session s) {
                return JumpController::focus(std::move(s), environment);
            })) {
            std::fprintf(stderr, "the jump did not start\n");
            return 1;
        }
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!JumpController::isInFlight(session.id))
                loop.quit();
        });
        poll.start(1);
        loop.exec();
        times.push_back(std::chrono::steady_clock::now() - start);

        if (auto failure = feedback->failure(session.id)) {
            std::fprintf(stderr, "round %d failed: %s\n", round, failure->message().c_str());
            return 1;
        }
        const auto pane = tmux.run({"display-message", "-p", "-t", "main", "#{pane_id}"});
        if (pane != "%2\n" || activePID() != shown) {
            std::fprintf(stderr, "round %d did not land on the pane in its terminal\n", round);
            return 1;
        }
    }
    Accessibility::install(nullptr);
    std::sort(times.begin(), times.end());
    const auto at = [&](double share) {
        auto index = static_cast<std::size_t>(std::ceil(share * double(times.size()))) - 1;
        return times[std::min(index, times.size() - 1)].count();
    };
    const double p95 = at(0.95);
    std::printf(
        "jump into a tmux pane in an xterm: median %.1f ms, p95 %.1f ms, slowest %.1f ms "
        "(%d jumps); goal p95 %lld ms\n",
        at(0.5), p95, times.back().count(), rounds, static_cast<long long>(goal.count()));
    return p95 <= double(goal.count()) ? 0 : 1;
}
