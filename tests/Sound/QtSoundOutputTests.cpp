/*
 * Loads every file in the bundle's sound folder through QSoundEffect, to show that Qt itself
 * accepts each one. Nothing is played.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSoundEffect>
#include <QUrl>

#include "Sound/QtSoundOutput.hpp"
#include "Sound/SoundCatalog.hpp"
#include "tests/Support/BuildPaths.hpp"

namespace brimlatch {
namespace {

// Loading finishes through the event loop, so events are processed until the effect is ready or
// has failed. After five seconds the status is returned as it stands, and the caller's comparison
// fails.
QSoundEffect::Status loaded(const std::filesystem::path& file) {
    QSoundEffect effect;
    effect.setSource(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    QElapsedTimer waited;
    waited.start();
    while (effect.status() != QSoundEffect::Ready && effect.status() != QSoundEffect::Error &&
           waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return effect.status();
}

TEST(ShippedSoundsInQt, everyFileLoadsAsASoundEffect) {
    auto folder = testing::bundlePath() / "Contents" / "Resources" / "Sounds";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().string());
        EXPECT_EQ(loaded(entry.path()), QSoundEffect::Ready);
        ++files;
    }
    // The count keeps an empty or incomplete folder from passing.
    EXPECT_EQ(files, 39);
}

}  // namespace
}  // namespace brimlatch
