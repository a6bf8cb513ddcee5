// The companions' costs, on the bundled art:
//   1. a cold load of every clip of Wick (measuring its content box,
//      decoding, cutting; the goal: within 20 ms) and the same loads warm,
//      from the frame cache (the goal: within 0.2 ms), with the bytes of
//      frames the cache then holds;
//   2. the companion in a bar-sized panel: the process's thread wake-ups a
//      second (every thread's switches in, the renderer's and the driver's
//      too) and CPU time while Wick animates (the goal: 30 wake-ups a
//      second at most above the reference), while its panel is covered by a
//      full-screen window (the goal: none above the reference), and the
//      reference of the same run: the same panel with Wick standing still;
//   3. the CPU time of one animated tile and of 26 (the goal: 26 within 3×
//      one);
//   4. the sprite timers that fire in 30 s while the only companion sits in
//      a window that is not shown (the collapsed panel's case; the goal:
//      none, and the run fails otherwise).
// Runs on the renderer the application uses: xcb with Qt Quick's default
// (OpenGL) on the display DISPLAY names (bench/companions.sh gives it a
// private Xvfb), else offscreen with the software renderer, which the
// context names; QT_QPA_PLATFORM and QT_QUICK_BACKEND choose otherwise.
// SECONDS_TO_RUN shortens the 30 s spans. The build puts it beside the
// application, whose characters it loads.
#include <QtQml/qqmlextensionplugin.h>
#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "App/Shell/AppRuntime.hpp"
#include "Characters/Companions/CharacterCatalog.hpp"
#include "Characters/Companions/CharacterClip.hpp"
#include "Characters/Companions/CharacterFrames.hpp"
#include "UI/Companions/SpriteLayer.hpp"

Q_IMPORT_QML_PLUGIN(Brimlatch_LatchPlugin)
Q_IMPORT_QML_PLUGIN(Brimlatch_PickersPlugin)
Q_IMPORT_QML_PLUGIN(Brimlatch_CompanionsPlugin)

namespace {

using namespace brimlatch;
using Clock = std::chrono::steady_clock;

double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

/// How many times the process's threads were switched in, woken or after
/// being preempted, summed over the threads living now.
long long threadWakeUps() {
    long long total = 0;
    std::error_code failed;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", failed)) {
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
                total += std::atoll(line.c_str() + line.find(':') + 1);
            }
        }
    }
    return total;
}

std::chrono::seconds span() {
    const char* given = std::getenv("SECONDS_TO_RUN");
    const int seconds = given ? std::atoi(given) : 30;
    return std::chrono::seconds(seconds > 0 ? seconds : 30);
}

const NotchCharacter& wick() {
    const NotchCharacter* found = CharacterSettings::resolve("wick", CharacterCatalog::bundled());
    if (!found || found->id != "wick") {
        std::fprintf(stderr, "no bundled wick beside this program\n");
        std::exit(1);
    }
    return *found;
}

/// Every clip of every mood, in both art sizes, as the views ask for them;
/// returns the bytes of the frames.
long long loadEveryClip(const NotchCharacter& character) {
    const QRectF box = CharacterFrames::contentBox(character);
    long long bytes = 0;
    for (const auto mood : allCharacterMoods) {
        for (bool large : {false, true}) {
            const auto clip = CharacterClip::make(character, mood, box, large, false);
            for (const auto* lists : {&clip->framesPerStep, &clip->introFramesPerStep}) {
                for (const auto& frames : *lists) {
                    for (const auto& frame : frames) {
                        bytes += static_cast<long long>(frame.bytesPerLine()) * frame.height();
                    }
                }
            }
        }
    }
    return bytes;
}

/// Runs the event loop for `length`, sleeping while it has nothing to do,
/// so that the process's CPU time is the views' own.
void runFor(Clock::duration length) {
    QEventLoop loop;
    QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(length), &loop,
                       &QEventLoop::quit);
    loop.exec();
}

QQmlEngine& engine() {
    static auto* shared = [] {
        auto* made = new QQmlEngine;
        made->addImportPath(QStringLiteral("qrc:/qt/qml"));
        return made;
    }();
    return *shared;
}

std::unique_ptr<QQuickWindow> scene(const QByteArray& body) {
    QQmlComponent component(&engine());
    component.setData("import QtQuick\nimport Brimlatch.Companions\n" + body, QUrl());
    auto* root = qobject_cast<QQuickItem*>(component.create());
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return nullptr;
    }
    auto window = std::make_unique<QQuickWindow>();
    window->setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window->resize(int(root->width()), int(root->height()));
    root->setParentItem(window->contentItem());
    root->setParent(window.get());
    return window;
}

void wickEveryClipCold(benchmark::State& state) {
    const auto& character = wick();
    long long bytes = 0;
    const auto decodesBefore = CharacterFrames::decodeCount();
    for (auto _ : state) {
        CharacterFrames::clearCaches();
        const auto started = Clock::now();
        bytes = loadEveryClip(character);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
    }
    state.counters["frame_bytes"] = static_cast<double>(bytes);
    state.counters["sheets_decoded"] =
        benchmark::Counter(static_cast<double>(CharacterFrames::decodeCount() - decodesBefore),
                           benchmark::Counter::kAvgIterations);
}
BENCHMARK(wickEveryClipCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void wickEveryClipWarm(benchmark::State& state) {
    const auto& character = wick();
    CharacterFrames::clearCaches();
    (void)loadEveryClip(character);
    const auto decodesBefore = CharacterFrames::decodeCount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(loadEveryClip(character));
    }
    state.counters["sheets_decoded"] =
        static_cast<double>(CharacterFrames::decodeCount() - decodesBefore);
}
BENCHMARK(wickEveryClipWarm)->Unit(benchmark::kMicrosecond);

/// Runs the shown scene for one span and reports its CPU share, thread
/// wake-ups and sprite frame changes a second.
void measure(benchmark::State& state) {
    const double seconds = static_cast<double>(span().count());
    for (auto _ : state) {
        const auto firedBefore = SpriteLayer::timerFires();
        const auto wakeUpsBefore = threadWakeUps();
        const double cpuBefore = cpuSeconds();
        runFor(span());
        const double cpu = cpuSeconds() - cpuBefore;
        state.SetIterationTime(seconds);
        state.counters["cpu_percent"] = cpu / seconds * 100;
        state.counters["wakeups_per_s"] =
            static_cast<double>(threadWakeUps() - wakeUpsBefore) / seconds;
        state.counters["frame_changes_per_s"] =
            static_cast<double>(SpriteLayer::timerFires() - firedBefore) / seconds;
    }
}

/// Wick in the right wing of a bar in a panel-sized, never-activating,
/// translucent window, as the application shows it: 0 standing still (the
/// reference), 1 animating, 2 animating under a full-screen window.
void barCompanion(benchmark::State& state) {
    const auto mode = state.range(0);
    const QByteArray still = mode == 0 ? "false" : "true";
    auto panel = scene(R"(
Item {
    width: 840; height: 72
    Rectangle {
        x: 270; width: 300; height: 32; radius: 10; color: "black"
        CharacterView {
            x: 254; y: 0; characterId: "wick"; mood: "active"; box: 32; isActive: )" +
                       still + R"(
        }
    }
})");
    if (!panel) {
        state.SkipWithError("the panel did not build");
        return;
    }
    panel->setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                    Qt::WindowDoesNotAcceptFocus);
    panel->setColor(Qt::transparent);
    panel->show();
    if (mode == 2) {
        // What the window manager's watcher says of a full-screen window over it.
        panel->setProperty(companionsCoveredProperty, true);
    }
    runFor(std::chrono::seconds(2));
    measure(state);
}
BENCHMARK(barCompanion)
    ->ArgName("still0_animating1_covered2")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

/// `count` companion tiles, hovered so that they animate.
void animatedTiles(benchmark::State& state) {
    const auto count = QByteArray::number(state.range(0));
    auto tiles = scene(R"(
Grid {
    width: 54 * 13; height: 56 * 2; columns: 13
    Repeater {
        model: )" + count +
                       R"(
        CompanionTile {
            required property int index
            choice: ({ id: ["wick", "bit", "glim"][index % 3], name: "" })
            forceHover: true
        }
    }
})");
    if (!tiles) {
        state.SkipWithError("the tiles did not build");
        return;
    }
    tiles->show();
    runFor(std::chrono::seconds(2));
    measure(state);
}
BENCHMARK(animatedTiles)
    ->ArgName("tiles")
    ->Arg(1)
    ->Arg(26)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

void companionInAHiddenWindow(benchmark::State& state) {
    auto collapsed = scene(R"(
Item {
    width: 40; height: 40
    CharacterView { characterId: "wick"; mood: "active"; box: 32 }
})");
    if (!collapsed) {
        state.SkipWithError("the companion did not build");
        return;
    }
    const auto firedBeforeShown = SpriteLayer::timerFires();
    collapsed->show();
    runFor(std::chrono::seconds(1));
    const auto firedWhileShown = SpriteLayer::timerFires() - firedBeforeShown;
    collapsed->hide();
    runFor(std::chrono::seconds(1));
    for (auto _ : state) {
        const auto hiddenBefore = SpriteLayer::timerFires();
        runFor(span());
        state.SetIterationTime(static_cast<double>(span().count()));
        const auto fired = SpriteLayer::timerFires() - hiddenBefore;
        state.counters["sprite_timers_fired"] = static_cast<double>(fired);
        if (fired > 0) {
            state.SkipWithError("a hidden companion's timer fired");
        }
    }
    if (firedWhileShown == 0) {
        state.SkipWithError("the companion never moved while shown");
    }
}
BENCHMARK(companionInAHiddenWindow)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // Each figure shows as it is measured, also through a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    }
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" &&
        qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) {
        qputenv("QT_QUICK_BACKEND", "software");
    }
    QGuiApplication app(argc, argv);
    AppRuntime runtime;
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("platform", qgetenv("QT_QPA_PLATFORM").toStdString());
    const QByteArray backend = qgetenv("QT_QUICK_BACKEND");
    benchmark::AddCustomContext("quick_backend",
                                backend.isEmpty() ? "default (OpenGL)" : backend.toStdString());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
