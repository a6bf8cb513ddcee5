// The session store's derived reads and its save, at a realistic upper bound
// of 500 sessions, and the hiding question over 500 sessions and 50 rules.
// Reads are cached until the next change, so every read here follows a change
// and derives its lists cold. Goals with 50 rules: one session change, or one
// rule change, and the four reads a view makes together derived again under
// 1 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "Core/Runtime/MainActor.hpp"
#include "Core/Store/SessionStore.hpp"

namespace {

using namespace brimlatch;

// Timers never fire here: the benchmarks call what they measure directly.
class BenchMainActor : public MainActor {
  public:
    void post(std::function<void()>) override {}
    TimerHandle after(Duration, std::function<void()>) override {
        return TimerHandle(std::make_shared<TimerHandle::State>());
    }
    Instant now() const override { return std::chrono::steady_clock::now(); }
    std::chrono::system_clock::time_point wallNow() const override {
        return std::chrono::system_clock::now();
    }
    bool isMainThread() const override { return true; }
};

struct Fixture {
    BenchMainActor actor;
    std::filesystem::path folder;
    std::shared_ptr<SilenceRuleStore> silence;
    std::unique_ptr<SessionStore> store;

    explicit Fixture(int rules) {
        MainActor::install(&actor);
        folder = std::filesystem::temp_directory_path() / "brimlatch-store-bench";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        silence = std::make_shared<SilenceRuleStore>(folder / "silence-rules.json");
        for (int i = 0; i < rules; ++i) {
            SilenceRule rule{UUID::random(),
                             i % 2 ? SilenceRule::Field::directory : SilenceRule::Field::prompt,
                             i % 3 ? SilenceRule::Match::prefix : SilenceRule::Match::contains,
                             i % 2 ? "~/Projects/ignored-" + std::to_string(i)
                                   : "ignore me " + std::to_string(i),
                             true,
                             {},
                             {}};
            silence->add(rule);
        }
        store = std::make_unique<SessionStore>(folder / "sessions.json", silence);
        const SessionStatus statuses[] = {SessionStatus::working("Editing"),
                                          SessionStatus::done("Finished the change."),
                                          SessionStatus::idle()};
        for (int i = 0; i < 500; ++i) {
            Session session;
            session.id = "claude:" + std::to_string(i);
            session.cwd = "/home/user/Projects/app-" + std::to_string(i % 40) + "/src";
            session.firstPrompt = "Please look at issue " + std::to_string(i);
            session.status = statuses[i % 3];
            session.terminal.tty = "pts/" + std::to_string(i);
            session.terminal.ownerPID = 1000 + i;
            session.lastActivity = "Reading files";
            session.startedAt = currentDate().adding(-i);
            session.updatedAt = currentDate().adding(-i / 2.0);
            store->upsert(session, true, SessionStore::Admission::immediate);
        }
    }
    ~Fixture() {
        store.reset();
        std::filesystem::remove_all(folder);
        MainActor::install(nullptr);
    }
};

// A working session reports a new activity line: one card event.
void reportActivity(SessionStore& store, int turn) {
    const std::string line = "Reading file " + std::to_string(turn);
    store.send(CardEvent::reported(SessionStatus::working(line)), "claude:0", true, currentDate(),
               [&](Session& session) { session.lastActivity = line; });
}

void BM_DisplaySessionsOf500AfterAChange(benchmark::State& state) {
    Fixture fixture(2);
    benchmark::DoNotOptimize(fixture.store->displaySessions());
    int turn = 0;
    for (auto _ : state) {
        reportActivity(*fixture.store, ++turn);
        benchmark::DoNotOptimize(fixture.store->displaySessions());
    }
}
BENCHMARK(BM_DisplaySessionsOf500AfterAChange)->Unit(benchmark::kMillisecond);

// The four derived lists a view reads on every refresh.
void readFourLists(const SessionStore& store) {
    benchmark::DoNotOptimize(store.displaySessions().size());
    benchmark::DoNotOptimize(store.hiddenSessions().size());
    benchmark::DoNotOptimize(store.attentionSession().has_value());
    benchmark::DoNotOptimize(store.hiddenAsking());
}

void BM_RuleChangeThenFourReadsOf500SessionsAnd50Rules(benchmark::State& state) {
    Fixture fixture(48);  // with the two presets: 50 rules
    readFourLists(*fixture.store);
    const UUID switched = fixture.silence->customRules().front().id;
    bool enabled = true;
    for (auto _ : state) {
        // Switching a rule also writes the rules file, which is not the
        // derivation measured here (the save benchmark times a write).
        state.PauseTiming();
        enabled = !enabled;
        fixture.silence->setEnabled(enabled, switched);
        state.ResumeTiming();
        readFourLists(*fixture.store);
    }
}
BENCHMARK(BM_RuleChangeThenFourReadsOf500SessionsAnd50Rules)->Unit(benchmark::kMillisecond);

void BM_OneChangeThenFourReadsOf500SessionsAnd50Rules(benchmark::State& state) {
    Fixture fixture(48);
    readFourLists(*fixture.store);
    int turn = 0;
    for (auto _ : state) {
        reportActivity(*fixture.store, ++turn);
        readFourLists(*fixture.store);
    }
}
BENCHMARK(BM_OneChangeThenFourReadsOf500SessionsAnd50Rules)->Unit(benchmark::kMillisecond);

void BM_SaveOf500Sessions(benchmark::State& state) {
    Fixture fixture(2);
    fixture.store->restoreSessions();  // owns the file from here on
    for (auto _ : state) {
        fixture.store->saveImmediately();
    }
}
BENCHMARK(BM_SaveOf500Sessions)->Unit(benchmark::kMillisecond);

void BM_HideReasonFor500SessionsAnd50Rules(benchmark::State& state) {
    Fixture fixture(48);  // with the two presets: 50 rules
    const auto& sessions = fixture.store->sessions();
    for (auto _ : state) {
        int hidden = 0;
        for (const auto& [id, session] : sessions) {
            hidden += fixture.silence->reason(session).has_value() ? 1 : 0;
        }
        benchmark::DoNotOptimize(hidden);
    }
}
BENCHMARK(BM_HideReasonFor500SessionsAnd50Rules)->Unit(benchmark::kMillisecond);

}  // namespace
