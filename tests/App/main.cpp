// View, menu and Qt tests need one application object for the whole run,
// and the start-up's panels the QML modules of their views.
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>
#include <QApplication>

Q_IMPORT_QML_PLUGIN(Brimlatch_LatchPlugin)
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
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
