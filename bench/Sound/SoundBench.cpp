// The main thread's cost of a sound: the first play of a file (its header
// read, the sound effect made and started) and a replay of a cached one.
// Run with a sound server (bench/sound_play.sh starts a private one), else
// nothing is started and the figures are too low.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <time.h>

#include <chrono>
#include <memory>

#include "Platform/Settings/UserDefaults.hpp"
#include "Sound/QtSoundOutput.hpp"
#include "Sound/SoundPlayer.hpp"
#include "Sound/SoundSettings.hpp"

namespace {

using namespace brimlatch;

using Seconds = std::chrono::duration<double>;

Seconds threadTime() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return Seconds(static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9);
}

/// Runs the event loop until `sound` plays (up to half a second of wall
/// time): loading and starting the stream are finished on the main thread.
void untilPlaying(const std::shared_ptr<SoundOutput::Sound>& sound) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (sound && !sound->isPlaying() && std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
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

// Main-thread CPU time from the request until the sound plays, each time a
// file not opened before in the process (the audio library keeps what it
// loaded).
void BM_SoundFirstPlay(benchmark::State& state) {
    auto& w = world();
    std::vector<std::pair<SoundPack, SoundEvent>> fresh;
    for (const auto& pack : SoundPack::all()) {
        for (auto event : {SoundEvent::permission, SoundEvent::question, SoundEvent::done,
                           SoundEvent::failed, SoundEvent::start}) {
            if (pack != SoundPack::classic()) {
                fresh.emplace_back(pack, event);
            }
        }
    }
    std::size_t next = 0;
    for (auto _ : state) {
        auto [pack, event] = fresh[next++ % fresh.size()];
        w.settings.setPack(pack);
        w.settings.setChoice(SoundChoice::pack(), event);
        SoundPlayer player(w.settings, w.output, w.places);
        auto before = threadTime();
        player.play(event);
        untilPlaying(player.resolve(w.settings.playableChoice(event)));
        state.SetIterationTime((threadTime() - before).count());
    }
    if (!w.output->hasOutput()) {
        state.SkipWithError("no sound server: nothing is started");
    }
}
BENCHMARK(BM_SoundFirstPlay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// The same for a sound the player has cached, while it still plays.
void BM_SoundReplay(benchmark::State& state) {
    auto& w = world();
    w.settings.setPack(SoundPack::marimba());
    SoundPlayer player(w.settings, w.output, w.places);
    player.play(SoundEvent::done);
    auto sound = player.resolve(SoundChoice::builtIn("marimba-done"));
    untilPlaying(sound);
    for (auto _ : state) {
        auto before = threadTime();
        player.play(SoundEvent::done);
        untilPlaying(sound);
        state.SetIterationTime((threadTime() - before).count());
    }
}
BENCHMARK(BM_SoundReplay)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
