// The companions' costs, on the bundled art:
//   1. a cold load of every clip of Wick (measuring its content box,
//      decoding, cutting; the goal: within 20 ms) and the same loads warm,
//      from the frame cache (the goal: within 0.2 ms), with the bytes of
//      frames the cache then holds;
//   2. the process's CPU time while 26 animated tiles play for 30 s;
//   3. the sprite timers that fire in 30 s while the only companion sits in
//      a window that is not shown (the collapsed panel's case; the goal:
//      none, and the run fails otherwise).
// Runs offscreen with the software renderer unless QT_QPA_PLATFORM or
// QT_QUICK_BACKEND say otherwise; SECONDS_TO_RUN shortens the 30 s spans.
// The build puts it beside the application, whose characters it loads.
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

void twentySixAnimatedTiles(benchmark::State& state) {
    auto tiles = scene(R"(
Grid {
    width: 54 * 13; height: 56 * 2; columns: 13
    Repeater {
        model: 26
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
    for (auto _ : state) {
        const auto firedBefore = SpriteLayer::timerFires();
        const double cpuBefore = cpuSeconds();
        runFor(span());
        const double cpu = cpuSeconds() - cpuBefore;
        state.SetIterationTime(static_cast<double>(span().count()));
        state.counters["cpu_s"] = cpu;
        state.counters["cpu_percent"] = cpu / static_cast<double>(span().count()) * 100;
        state.counters["frame_changes"] =
            static_cast<double>(SpriteLayer::timerFires() - firedBefore);
    }
}
BENCHMARK(twentySixAnimatedTiles)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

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
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) {
        qputenv("QT_QUICK_BACKEND", "software");
    }
    QGuiApplication app(argc, argv);
    AppRuntime runtime;
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("platform", qgetenv("QT_QPA_PLATFORM").toStdString());
    benchmark::AddCustomContext("quick_backend", qgetenv("QT_QUICK_BACKEND").toStdString());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
