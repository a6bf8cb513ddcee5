// The companions' costs, on the bundled art:
//   1. a cold load of every clip of Wick (decoding, cutting, measuring) and
//      the same loads warm, from the frame cache;
//   2. the process's CPU time while 26 animated tiles play for 30 s;
//   3. the sprite timers that fire in 30 s while the only companion sits in
//      a window that is not shown (the collapsed panel's case).
// Run offscreen: QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software.
#include <QtQml/qqmlextensionplugin.h>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <memory>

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

double milliseconds(Clock::duration elapsed) {
    return std::chrono::duration<double, std::milli>(elapsed).count();
}

double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

void loadEveryClip(const NotchCharacter& wick) {
    const QRectF box = CharacterFrames::contentBox(wick);
    for (const auto mood : allCharacterMoods) {
        for (bool large : {false, true}) {
            (void)CharacterClip::make(wick, mood, box, large, false);
        }
    }
}

void runFor(std::chrono::seconds span) {
    const auto until = Clock::now() + span;
    while (Clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

std::unique_ptr<QQuickWindow> scene(QQmlEngine& engine, const QByteArray& body) {
    QQmlComponent component(&engine);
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

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    AppRuntime runtime;
    const auto& characters = CharacterCatalog::bundled();
    const NotchCharacter* wick = CharacterSettings::resolve("wick", characters);
    if (!wick || wick->id != "wick") {
        std::fprintf(stderr, "no bundled wick beside this program\n");
        return 1;
    }

    CharacterFrames::clearCaches();
    auto started = Clock::now();
    loadEveryClip(*wick);
    std::printf("wick, every clip cold: %.3f ms\n", milliseconds(Clock::now() - started));
    constexpr int rounds = 100;
    started = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        loadEveryClip(*wick);
    }
    std::printf("wick, every clip warm: %.4f ms\n", milliseconds(Clock::now() - started) / rounds);

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    auto tiles = scene(engine, R"(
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
        return 1;
    }
    tiles->show();
    runFor(std::chrono::seconds(2));
    const auto firedBefore = SpriteLayer::timerFires();
    const double cpuBefore = cpuSeconds();
    runFor(std::chrono::seconds(30));
    std::printf("26 animated tiles for 30 s: %.2f s of CPU (%.1f %%), %lld frame changes\n",
                cpuSeconds() - cpuBefore, (cpuSeconds() - cpuBefore) / 30 * 100,
                SpriteLayer::timerFires() - firedBefore);
    tiles.reset();

    auto collapsed = scene(engine, R"(
Item {
    width: 40; height: 40
    CharacterView { characterId: "wick"; mood: "active"; box: 32 }
})");
    if (!collapsed) {
        return 1;
    }
    collapsed->show();
    runFor(std::chrono::seconds(1));
    collapsed->hide();
    runFor(std::chrono::seconds(1));
    const auto hiddenBefore = SpriteLayer::timerFires();
    runFor(std::chrono::seconds(30));
    std::printf("a companion in a hidden window, 30 s: %lld sprite timers fired\n",
                SpriteLayer::timerFires() - hiddenBefore);
    return 0;
}
