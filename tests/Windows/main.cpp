// The window tests need one application object for the whole run, and panels
// need a desktop: an Xvfb of their own, on which each test starts its own
// window manager. Without Xvfb the application runs offscreen and the tests
// that need a desktop skip.
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>
#include <QGuiApplication>

#include <memory>

#include "tests/Support/BindingLoops.hpp"
#include "tests/Support/VirtualDisplay.hpp"
#include "tests/Windows/PanelDesktop.hpp"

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
Q_IMPORT_QML_PLUGIN(Brimlatch_ConversationPlugin)

// The toolkit's desktop integration keeps a D-Bus connection buffer for the
// life of the process; it is not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace brimlatch::testing {
namespace {

std::unique_ptr<VirtualDisplay>& desktop() {
    static std::unique_ptr<VirtualDisplay> display;
    return display;
}

}  // namespace

const std::string& panelDisplay() {
    static const std::string none;
    return desktop() ? desktop()->name() : none;
}

const std::string& panelDisplayFailure() {
    static const std::string none = "no virtual display";
    return desktop() ? desktop()->failure() : none;
}

}  // namespace brimlatch::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    using namespace brimlatch::testing;
    desktop() = std::make_unique<VirtualDisplay>(std::to_string(panelDesktopWidth) + "x" +
                                                 std::to_string(panelDesktopHeight) + "x24");
    if (!panelDisplay().empty()) {
        qputenv("DISPLAY", QByteArray::fromStdString(panelDisplay()));
        qputenv("QT_QPA_PLATFORM", "xcb");
        // Drawing in software keeps the panels' pixels readable without a GPU.
        qputenv("QT_QUICK_BACKEND", "software");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_QUICK_BACKEND", "software");
    }
    qputenv("QT_SCALE_FACTOR", "1");
    int status;
    {
        QGuiApplication app(argc, argv);
        failOnBindingLoops();
        status = RUN_ALL_TESTS();
        // Items a view let go with deleteLater() go while the fonts their
        // texts ask for still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    desktop().reset();
    return status;
}
