// A session card's costs on the main thread: deriving every member the
// card's contents read for 50 asking cards (the goal: all of them within
// 1 ms), and building the view of a card whose request carries a command
// of 512 KiB, the hook helper's payload cap (the goal: within 100 ms).
// Run offscreen: QT_QPA_PLATFORM=offscreen bench/brimlatch_card_bench.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>
#include <string>
#include <vector>

#include "Actions/Answers/AnswerFeedback.hpp"
#include "App/Shell/QtMainActor.hpp"
#include "Core/Store/SessionStore.hpp"
#include "UI/Card/SessionCardModel.hpp"
#include "UI/Card/SessionCardSource.hpp"

namespace {

using namespace brimlatch;

// Both measurements work on the same made-up data: sessions put into a store, each with three live
// permission requests for Bash commands. A fixture ties that store to the main actor and to the
// source the cards read from. One path sets up card models over the source and times only the
// reading of their members; the other times a QML card from component to laid-out item. The
// fixture has to exist before a session, model or view is made, and has to outlive them.
PendingAsk ask(const std::string& id, std::string command) {
    PendingAsk made;
    made.id = id;
    PermissionRequest request{"Bash", "Run **" + id + "** in `build`",
                              ToolDetail::Bash{std::move(command), std::nullopt, false}, true};
    made.status = SessionStatus::needsPermission(request);
    made.isLive = true;
    return made;
}

/// A store of `count` sessions, each waiting on three requests.
void fill(SessionStore& store, int count, const std::string& command) {
    for (int n = 0; n < count; ++n) {
        Session session;
        session.id = "claude:bench-" + std::to_string(n);
        session.cwd = "/work/bench-" + std::to_string(n);
        std::vector<PendingAsk> asks{ask("a" + std::to_string(n), command),
                                     ask("b" + std::to_string(n), "ls"),
                                     ask("c" + std::to_string(n), "pwd")};
        // The session's own status and request id repeat those of its first ask, so session 7
        // waits on "a7" with "b7" and "c7" behind it. The list is copied into the session, which
        // leaves `asks` readable here.
        session.status = asks.front().status;
        session.pendingRequestID = asks.front().id;
        session.pendingAsks = asks;
        session.startedAt = currentDate();
        session.updatedAt = currentDate();
        store.upsert(std::move(session), true, SessionStore::Admission::immediate);
    }
}

// Member order matters: members are destroyed in reverse, so `source` goes before the feedback,
// store and actor it was set up over. The destructor's body runs before that, so the actor is
// uninstalled while it still exists.
struct World {
    QtMainActor actor;
    SessionStore store;
    std::shared_ptr<AnswerFeedback> feedback = std::make_shared<AnswerFeedback>();
    card::SessionCardSource source;

    World() {
        MainActor::install(&actor);
        source.setStore(&store);
        source.setFeedback(feedback);
    }
    ~World() { MainActor::install(nullptr); }
};

void deriveEveryMemberOfFiftyCards(benchmark::State& state) {
    World world;
    fill(world.store, 50, "make test");
    std::vector<std::unique_ptr<card::SessionCardModel>> cards;
    for (const auto& [id, session] : world.store.sessions()) {
        auto made = std::make_unique<card::SessionCardModel>();
        made->setSource(&world.source);
        made->setSessionID(QString::fromStdString(id));
        // Covers the second ask, such as "b7" for session 7, not the one the session's status
        // shows. `at(1)` relies on `fill` giving each session more than one ask.
        made->setCoverIDs(std::vector<std::string>{session.pendingAsks->at(1).id});
        cards.push_back(std::move(made));
    }
    // One iteration reads all fifty cards, so the reported time is for the whole set: the goal of
    // 1 ms is 1000 in this unit. Making the models stays outside the timing.
    for (auto _ : state) {
        for (const auto& card : cards) {
            benchmark::DoNotOptimize(card->shownAsk());
            benchmark::DoNotOptimize(card->showsAnsweredRequest());
            benchmark::DoNotOptimize(card->askKeyText());
            benchmark::DoNotOptimize(card->handsOver());
            benchmark::DoNotOptimize(card->isArmed());
            benchmark::DoNotOptimize(card->coveredAsksValue());
            benchmark::DoNotOptimize(card->litColour());
            benchmark::DoNotOptimize(card->kind());
            benchmark::DoNotOptimize(card->statusRich());
            benchmark::DoNotOptimize(card->statusLineLimit());
            benchmark::DoNotOptimize(card->statusIsPrimary());
            benchmark::DoNotOptimize(card->attention());
            benchmark::DoNotOptimize(card->request());
            benchmark::DoNotOptimize(card->controls());
            benchmark::DoNotOptimize(card->sessionGrantSubtitle());
            benchmark::DoNotOptimize(card->showsKeyHint());
            benchmark::DoNotOptimize(card->currentRequestID());
        }
    }
}
BENCHMARK(deriveEveryMemberOfFiftyCards)->Unit(benchmark::kMicrosecond);

/// Builds the card of a session waiting on `command`, `state`'s iterations
/// times, each time as a new view.
void buildACardOf(benchmark::State& state, const std::string& command) {
    World world;
    fill(world.store, 1, command);
    QQmlEngine engine;
    engine.addImportPath("qrc:/qt/qml");
    QQuickWindow window;
    window.resize(600, 800);
    for (auto _ : state) {
        // The component is made inside the loop, so loading the QML text counts towards each
        // iteration. Its entry id has to match the one `fill` gives its first session,
        // "claude:bench-0".
        QQmlComponent component(&engine);
        component.setData(
            "import QtQuick\nimport Brimlatch.Card\n"
            "SessionRowView { width: 560; entry: ({ id: \"claude:bench-0\", title: \"bench\", "
            "brand: \"claude\", rowState: 0, stateLabel: \"\", stateWords: \"\" }) }",
            QUrl("qrc:/Bench.qml"));
        // The pointer owns the item, as a parent item set below is only a visual parent. The card
        // is destroyed before its component, at the end of each iteration and within its time.
        std::unique_ptr<QQuickItem> card(qobject_cast<QQuickItem*>(component.create()));
        card->setProperty("source", QVariant::fromValue(&world.source));
        card->setParentItem(window.contentItem());
        // Handles the events queued by setting the source and the parent, so that their work falls
        // within this iteration.
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(card->implicitHeight());
    }
}

void buildACardOfA512KiBCommand(benchmark::State& state) {
    std::string command;
    while (command.size() < 512 * 1024) {
        // Each piece carries the length so far, so the pieces differ: "echo 0", "echo 26", "echo
        // 53". A line ends only where the length is a multiple of 7, first at 1148, so lines are
        // long and uneven.
        command += "echo " + std::to_string(command.size()) + " >> /tmp/out.txt && ";
        if (command.size() % 7 == 0) {
            command += "\n";
        }
    }
    // The last piece can run past the limit; this cuts the command to exactly 524288 bytes, even
    // in the middle of a word.
    command.resize(512 * 1024);
    buildACardOf(state, command);
}
BENCHMARK(buildACardOfA512KiBCommand)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same card with a short command: what the card costs without the
// command's length.
void buildACardOfAShortCommand(benchmark::State& state) {
    buildACardOf(state, "make test");
}
BENCHMARK(buildACardOfAShortCommand)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    // Made before the benchmarks run, since their windows need a running application, and it takes
    // Qt's own options out of `argv` before the benchmark library reads the rest.
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
