// The card kit at work for a while: a window of 50 working rings and 50
// running clocks, on a real display. After the first frame, the rings turn
// by transform alone and each clock repaints once a second, all on one
// ticker timer. Prints the paints per second after the first frame, the
// ticker's state and the processor time the process used; fails when an
// item repaints beyond that.
//
//     card_kit_paints [seconds]      (default 30; needs DISPLAY)
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "App/Shell/AppRuntime.hpp"
#include "UI/Card/ClockTicker.hpp"
#include "UI/Card/PaintTally.hpp"

Q_IMPORT_QML_PLUGIN(Brimlatch_LatchPlugin)
Q_IMPORT_QML_PLUGIN(Brimlatch_CardPlugin)

namespace {

double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

constexpr const char* scene = R"(
import QtQuick
import Brimlatch.Latch
import Brimlatch.Card
Rectangle {
    width: 1000; height: 560
    color: LatchPalette.sheet
    Grid {
        x: 10; y: 10; columns: 10; spacing: 8
        Repeater {
            model: 50
            delegate: Row {
                required property int index
                spacing: 4
                StateGlyph { size: 18; rowState: 2; progress: index / 50; anchors.verticalCenter: parent.verticalCenter }
                TileClock { since: Date.now() / 1000 - index * 61 }
            }
        }
    }
}
)";

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    brimlatch::AppRuntime runtime;
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(scene, QUrl(QStringLiteral("qrc:/CardKitPaints.qml")));
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(component.create()));
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 2;
    }
    QQuickWindow window;
    window.resize(int(root->width()), int(root->height()));
    root->setParentItem(window.contentItem());
    window.show();

    // The first frames paint everything once; counting starts after them.
    int firstFrame = -1;
    double startProcessor = 0;
    int tickerWasRunning = 0;
    QTimer::singleShot(1500, [&] {
        firstFrame = brimlatch::PaintTally::count();
        startProcessor = processorSeconds();
    });
    QTimer probe;
    probe.setInterval(1000);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        tickerWasRunning += brimlatch::ClockTicker::shared().isRunning() ? 1 : 0;
    });
    probe.start();
    QTimer::singleShot(1500 + seconds * 1000, &application, &QGuiApplication::quit);
    application.exec();

    const int paints = brimlatch::PaintTally::count() - firstFrame;
    const double processor = processorSeconds() - startProcessor;
    const auto& ticker = brimlatch::ClockTicker::shared();
    // Each clock changes its text once a second: at most one paint per clock
    // per second (one more for a second that straddles the window's ends).
    const int allowed = 50 * (seconds + 1);
    std::printf(
        "card kit over %d s after the first frame: %d paints (%.1f a second; 50 clocks "
        "allow %d), %zu clocks on %s ticker timer, processor %.2f s (%.1f %%)\n",
        seconds, paints, double(paints) / seconds, allowed, ticker.count(),
        ticker.isRunning() ? "one running" : "no", processor, 100.0 * processor / seconds);
    return paints <= allowed && ticker.isRunning() && tickerWasRunning > 0 ? 0 : 1;
}
