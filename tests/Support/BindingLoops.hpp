// A binding that feeds on its own result (a loader made active by a value its
// own content changes, a size that depends on itself) settles on whatever
// the engine gave up at, and only says so in a warning. The view tests fail
// on that warning instead.
#pragma once

#include <gtest/gtest.h>
#include <QString>
#include <QtGlobal>

namespace brimlatch::testing {

/// Installs, for the rest of the run, a message handler that fails the
/// running test on a QML binding loop; every message still reaches the
/// handler that was installed before.
inline void failOnBindingLoops() {
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (message.contains(QLatin1String("Binding loop detected"))) {
                ADD_FAILURE() << "a binding loop: " << message.toStdString();
            }
            if (previous) {
                previous(type, context, message);
            }
        });
}

}  // namespace brimlatch::testing
