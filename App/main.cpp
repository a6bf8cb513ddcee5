// The application's entry: wires the main actor, the background workers and
// settings, then runs Qt's event loop.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QUrl>

#include <cstdio>
#include <string_view>

#include "App/Shell/AppRuntime.hpp"
#include "Core/Store/MockData.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "Shared/Text/Diagnostics.hpp"

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName("Brimlatch");
    QGuiApplication::setOrganizationDomain("brimlatch.app");

#ifndef NDEBUG
    brimlatch::setDiagnosticSink([](std::string_view line) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    });
#endif

    brimlatch::AppRuntime runtime;
    brimlatch::UserDefaults defaults(brimlatch::UserDefaults::standardFile());
    brimlatch::UserDefaults::installStandard(&defaults);

    brimlatch::SessionStore store;
    if (QGuiApplication::arguments().contains(QStringLiteral("--mock-data"))) {
        brimlatch::MockData::populate(store);
    }

    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/qml/Main.qml")));
    if (engine.rootObjects().isEmpty()) {
        brimlatch::systemLog("the main window could not be loaded");
        return 1;
    }
    int status = QGuiApplication::exec();
    store.saveImmediately();
    brimlatch::UserDefaults::installStandard(nullptr);
    return status;
}
