// View tests need one application object for the whole run and the QML
// modules of the views linked in.
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>
#include <QGuiApplication>

#include "tests/Support/BindingLoops.hpp"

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

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    if (qgetenv("QT_QUICK_BACKEND").isEmpty()) {
        qputenv("QT_QUICK_BACKEND", "software");
    }
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    brimlatch::testing::failOnBindingLoops();
    const int status = RUN_ALL_TESTS();
    // Items a view let go with deleteLater() (a repeater's removed delegates)
    // go now, while the fonts their texts ask for still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}
