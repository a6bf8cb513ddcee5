// How long reading a terminal's tabs over the accessibility bus takes, as a
// jump or a glance poll reads them: the front window's tab list and every
// tab's title. Run by terminal_tabs.sh on a desktop it sets up with a GNOME
// Terminal of 20 tabs; the goal is at most 20 ms a reading.
//
//     terminal_tabs_bench PID [ROUNDS]
//
// Prints the median and slowest reading; exits 1 when the median is over
// the goal or the tabs cannot be read.
#include <QtCore/QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Actions/Accessibility/TabLanding.hpp"
#include "App/Shell/AppRuntime.hpp"
#include "App/Shell/AtSpiAccessibilityTree.hpp"

int main(int argc, char** argv) {
    using namespace brimlatch;
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PID [ROUNDS]\n", argv[0]);
        return 2;
    }
    QCoreApplication application(argc, argv);
    AppRuntime runtime;
    Accessibility::install(AtSpiAccessibilityTree::system());
    RunningApplication terminal{static_cast<std::int32_t>(std::atoi(argv[1])), std::nullopt,
                                std::nullopt, RunningApplication::ActivationPolicy::regular};
    int rounds = argc > 2 ? std::atoi(argv[2]) : 50;
    constexpr auto goal = std::chrono::milliseconds(20);

    std::vector<std::chrono::duration<double, std::milli>> times;
    std::size_t tabs = 0;
    for (int round = 0; round < rounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        auto found = JumpController::frontTabs(terminal);
        std::size_t titled = 0;
        for (const AXElement& tab : found.value_or(std::vector<AXElement>{})) {
            titled += JumpController::axString(tab, "AXTitle").has_value();
        }
        times.push_back(std::chrono::steady_clock::now() - start);
        tabs = titled;
    }
    Accessibility::install(nullptr);
    std::sort(times.begin(), times.end());
    auto median = times[times.size() / 2];
    std::printf("%zu tabs read in %.2f ms (median of %d), slowest %.2f ms; goal %lld ms\n", tabs,
                median.count(), rounds, times.back().count(), static_cast<long long>(goal.count()));
    return tabs > 0 && median <= goal ? 0 : 1;
}
