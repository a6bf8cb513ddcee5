// The main thread's cost of a sound: the first play of a file (its header
// read, the sound effect made and started) and a replay of a cached one.
// Run with a sound server (bench/sound_play.sh starts a private one), else
// nothing is started and the figures are too low.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>

#include "Platform/Settings/UserDefaults.hpp"
#include "Sound/QtSoundOutput.hpp"
#include "Sound/SoundPlayer.hpp"
#include "Sound/SoundSettings.hpp"

namespace {

using namespace brimlatch;

void settle() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

struct World {
    UserDefaults defaults;
    SoundSettings settings{defaults};
    std::shared_ptr<QtSoundOutput> output = std::make_shared<QtSoundOutput>();
    // The build puts the bench beside the bundle.
    SoundPlaces places{std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) /
                           ".." / "Brimlatch.app" / "Contents" / "Resources" / "Sounds",
                       {}};
};

World& world() {
    static auto* shared = new World();
    return *shared;
}

void BM_SoundFirstPlay(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state) {
        state.PauseTiming();
        auto player = std::make_unique<SoundPlayer>(w.settings, w.output, w.places);
        state.ResumeTiming();
        player->play(SoundEvent::done);
        state.PauseTiming();
        settle();
        player.reset();
        state.ResumeTiming();
    }
    if (!w.output->hasOutput()) {
        state.SkipWithError("no sound server: nothing is started");
    }
}
BENCHMARK(BM_SoundFirstPlay)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_SoundReplay(benchmark::State& state) {
    auto& w = world();
    SoundPlayer player(w.settings, w.output, w.places);
    player.play(SoundEvent::done);
    settle();
    for (auto _ : state) {
        player.play(SoundEvent::done);
        state.PauseTiming();
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SoundReplay)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
