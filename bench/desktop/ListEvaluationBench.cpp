// One evaluation of the open session list over 200 sessions: its rows in
// the held order, the opening order, the live-tile set, the machine menu and
// the filter bar's counts, against the 1 ms goal; and how many card rows a
// change to one of the 200 sessions wakes (the goal: one).
//
//     list_evaluation_bench [rounds]      (default 2000)
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "Actions/Answers/AnswerFeedback.hpp"
#include "App/Shell/AppRuntime.hpp"
#include "Core/Store/MachineFilterMenu.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "UI/Latch/PanelPresence.hpp"
#include "UI/List/ExpandedListModel.hpp"
#include "UI/List/FilterBar.hpp"
#include "UI/Models/SessionListModel.hpp"

using namespace brimlatch;
using Clock = std::chrono::steady_clock;

namespace {

// Deals five statuses out by remainder, so 200 sessions hold 40 of each; with indexes from 0 up,
// the default branch takes remainder 4. Session 3, which main changes at the end, is idle.
SessionStatus statusFor(int index) {
    switch (index % 5) {
        case 0:
            return SessionStatus::Working{};
        case 1:
            return SessionStatus::done();
        case 2: {
            AgentQuestion asked;
            asked.question = "Which one?";
            return SessionStatus::waitingForInput(AgentInquiry{{asked}, true});
        }
        case 3:
            return SessionStatus::Idle{};
        default:
            return SessionStatus::Failed{HostFailure{}};
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    AppRuntime runtime;
    // At least one round, since the median and p95 index into the timings: an argument of 0 or one
    // that is no number becomes 1.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    const auto folder = std::filesystem::temp_directory_path() / "brimlatch-list-bench";
    std::filesystem::create_directories(folder);
    auto silence = std::make_shared<SilenceRuleStore>(folder / "silence-rules.json");
    SessionStore store(folder / "sessions.json", silence);
    store.stopPersisting();
    const Date now = currentDate();
    for (int index = 0; index < 200; ++index) {
        Session session;
        session.id = "claude:s" + std::to_string(index);
        // Forty folders with five sessions each. As 40 is a multiple of 5, sessions that share a
        // folder share a status too: 3, 43, 83, 123 and 163 are all idle in project3.
        session.cwd = "/work/project" + std::to_string(index % 40);
        session.status = statusFor(index);
        // Every seventh session gets a machine, 29 of the 200: even ones such as 0 and 14 are on
        // build-box, odd ones such as 7 on mini. The others keep the default.
        if (index % 7 == 0) {
            session.machine = index % 2 ? "mini" : "build-box";
        }
        session.startedAt = now.adding(-index - 60);
        // A higher index means an older update, so session 0 is the latest and no two sessions
        // tie.
        session.updatedAt = now.adding(-index);
        store.upsert(session, true, SessionStore::Admission::immediate);
    }
    UserDefaults defaults;
    AnswerFeedback feedback;
    latch::PanelPresence presence;
    presence.setExpanded(true);
    ExpandedListModel list(store, defaults, feedback, &presence);
    list.configuredMachines = [] { return std::vector<std::string>{"dev@mini", "build-box"}; };
    list.setExpanded(true);
    list.appear();

    std::vector<double> took;
    took.reserve(static_cast<std::size_t>(rounds));
    // Collects a size from each result and is printed at the end, so the compiler can't drop the
    // measured work as unused.
    std::size_t sink = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        // One order serves both the rows and the opening order, so its cost counts once in a
        // round.
        const auto order = list.order();
        const auto rows = order.rowPointers();
        const auto opening = order.openingOrder();
        const auto live = list.liveTiles();
        const FilterBarContent bar(list.configuredMachines(), store.displaySessions(),
                                   defaults.optionalString(sessionMachineFilterKey));
        sink += rows.size() + opening.size() + live.size() + bar.unread.size() +
                bar.menu.choices.size() + (bar.canMarkRead() ? 1 : 0);
        // The clock is read before the round's named results are destroyed, so freeing them is not
        // in the figure.
        took.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    // Where the time goes, part by part.
    const auto part = [&](const char* name, const auto& work) {
        const auto start = Clock::now();
        for (int round = 0; round < 50; ++round) {
            sink += work();
        }
        std::printf("  %s: %.3f ms\n", name,
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count() / 50);
    };
    part("rows", [&] { return list.order().rowPointers().size(); });
    part("opening order", [&] { return list.order().openingOrder().size(); });
    part("live tiles", [&] { return list.liveTiles().size(); });
    part("machine menu", [&] {
        return MachineFilterMenu(list.configuredMachines(), store.displaySessions()).choices.size();
    });
    part("filter bar", [&] {
        return FilterBarContent(list.configuredMachines(), store.displaySessions(), std::nullopt)
            .unread.size();
    });
    std::sort(took.begin(), took.end());
    const double median = took[took.size() / 2];
    // With 2000 rounds this is index 1900 of the sorted times; the division rounds down, so the
    // index stays below the size.
    const double p95 = took[took.size() * 95 / 100];

    // A change to one session: only its row's data is told again.
    SessionListModel cards;
    // The first fill comes before the connection below, so its signals are not counted.
    cards.show(list.rows(), store, nullptr);
    int woken = 0;
    QObject::connect(&cards, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex& to) {
                         // Both ends of the range belong to it: a signal from row 3 to row 3
                         // counts one.
                         woken += to.row() - from.row() + 1;
                     });
    SessionsChange change;
    change.ids.insert("claude:s3");
    // A copy, so the stored session keeps its old title until the upsert, which must come before
    // the second show for the cards to find the new one.
    auto renamed = store.sessions().at("claude:s3");
    renamed.aiTitle = "Renamed";
    store.upsert(renamed, true, SessionStore::Admission::immediate);
    cards.show(list.rows(), store, &change);

    std::printf(
        "list evaluation over 200 sessions: median %.3f ms, p95 %.3f ms (goal 1 ms); "
        "rows woken by one change: %d (goal 1); %zu\n",
        median, p95, woken, sink % 2);
    std::filesystem::remove_all(folder);
    // Exactly one row must wake: 0 would mean the change was missed, and fails as well.
    return p95 < 1.0 && woken == 1 ? 0 : 1;
}
