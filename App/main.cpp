// The application's entry: the application object, the main actor and the
// background workers, the settings, then the start-up sequence and Qt's event
// loop; at quit the termination handler before anything is torn down.
#include <signal.h>
#include <syslog.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QApplication>

#include <cstdio>
#include <memory>
#include <string_view>

#include "App/Shell/AppDelegate.hpp"
#include "App/Shell/AppRuntime.hpp"
#include "App/Shell/AtSpiAccessibilityTree.hpp"
#include "App/Shell/DBusScreenLock.hpp"
#include "App/Shell/LegacySupportMigration.hpp"
#include "App/Shell/QtDisplayConfiguration.hpp"
#include "App/Shell/QuitSignals.hpp"
#include "Platform/Desktop/ScreenLock.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "Shared/Text/Diagnostics.hpp"
#ifdef BRIMLATCH_TESTING
#include <QTimer>

#include "App/Shell/AppServices.hpp"
#include "Sound/SoundPlayer.hpp"
#endif

// The panels' views are static QML modules linked into the program.
Q_IMPORT_QML_PLUGIN(Brimlatch_LatchPlugin)
Q_IMPORT_QML_PLUGIN(Brimlatch_BridgePlugin)
Q_IMPORT_QML_PLUGIN(Brimlatch_RequestsPlugin)
Q_IMPORT_QML_PLUGIN(Brimlatch_CardPlugin)
Q_IMPORT_QML_PLUGIN(Brimlatch_EdgePlugin)
Q_IMPORT_QML_PLUGIN(Brimlatch_PickersPlugin)
Q_IMPORT_QML_PLUGIN(Brimlatch_CompanionsPlugin)
Q_IMPORT_QML_PLUGIN(Brimlatch_ListPlugin)
Q_IMPORT_QML_PLUGIN(Brimlatch_MorphPlugin)
Q_IMPORT_QML_PLUGIN(Brimlatch_TextEntryPlugin)
Q_IMPORT_QML_PLUGIN(Brimlatch_NotchPlugin)

int main(int argc, char** argv) {
    // System-log lines also go to standard error, where a user starting the
    // application from a terminal sees why it stopped or what failed.
    ::openlog("Brimlatch", LOG_PID | LOG_PERROR, LOG_USER);
    // A write to a peer that has gone (the X server when the display is lost,
    // a hook helper, the sound server) must fail with an error the writer
    // handles, not end the process before it has saved.
    ::signal(SIGPIPE, SIG_IGN);
    // The panels are X11 windows (hinted and shaped through the X server):
    // in a Wayland session they go through XWayland unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("Brimlatch");
    QApplication::setOrganizationDomain("brimlatch.app");
    // The tray item and the notch are the application; closing a window
    // (a dialog, later the settings) must not quit it.
    QApplication::setQuitOnLastWindowClosed(false);

#ifndef NDEBUG
    brimlatch::setDiagnosticSink([](std::string_view line) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    });
#endif

    brimlatch::AppRuntime runtime;
    // Before the settings are read: earlier versions kept them elsewhere.
    brimlatch::LegacySupportMigration::migratePreferences();
    brimlatch::UserDefaults defaults(brimlatch::UserDefaults::standardFile());
    brimlatch::UserDefaults::installStandard(&defaults);
    brimlatch::DBusScreenLock screenLock;
    brimlatch::ScreenLock::install(&screenLock);
    brimlatch::QtDisplayConfiguration displays;
    brimlatch::DisplayConfiguration::install(&displays);
    brimlatch::Accessibility::install(brimlatch::AtSpiAccessibilityTree::system());
    brimlatch::QuitSignals quitSignals;

    auto delegate = std::make_unique<brimlatch::AppDelegate>(defaults);
    brimlatch::AppDelegate::Launch launch;
    launch.mockData = QApplication::arguments().contains(QStringLiteral("--mock-data"));
    int status = 0;
    switch (delegate->applicationDidFinishLaunching(launch)) {
        case brimlatch::AppDelegate::Outcome::finished:
#ifdef BRIMLATCH_TESTING
            // Tests that record what comes out of the sound server ask for a
            // pack preview once the application has settled: a user previews
            // from an idle settings page, not while start-up (and the memory
            // trim after it) holds the main thread, which would delay the
            // first sound and not the second.
            for (const auto& argument : QApplication::arguments()) {
                if (argument.startsWith(QStringLiteral("--test-preview-pack="))) {
                    auto pack =
                        brimlatch::SoundPack::withID(argument.section('=', 1).toStdString());
                    QTimer::singleShot(3000, [pack] {
                        if (auto player = brimlatch::AppServices::soundPlayer().get();
                            player && pack) {
                            player->preview(*pack);
                        }
                    });
                }
            }
#endif
            // The toolkit exits from inside the loop when the display goes away.
            quitSignals.onExit([&delegate] { delegate->applicationWillTerminate(); });
            status = QApplication::exec();
            quitSignals.onExit(nullptr);
            delegate->applicationWillTerminate();
            break;
        case brimlatch::AppDelegate::Outcome::anotherInstance:
            break;
        case brimlatch::AppDelegate::Outcome::lockFailed:
            status = 1;
            break;
    }
    // A second copy quits without its save: the running copy's files are
    // not its to write.
    delegate.reset();
    brimlatch::Accessibility::install(nullptr);
    brimlatch::DisplayConfiguration::install(nullptr);
    brimlatch::ScreenLock::install(nullptr);
    brimlatch::UserDefaults::installStandard(nullptr);
    return status;
}
