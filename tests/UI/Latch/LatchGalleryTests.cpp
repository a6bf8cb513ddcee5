// Renders the gallery of every control to a picture people can look at
// (build/<config>/latch-gallery.png), and checks that it renders at all.
#include <gtest/gtest.h>
#include <QDir>
#include <QImage>

#include "UI/Latch/Figtree.hpp"
#include "tests/UI/Latch/FontFolders.hpp"
#include "tests/UI/Latch/QmlScene.hpp"

using namespace brimlatch::latch;

TEST(LatchGallery, RendersEveryControl) {
    Figtree::load(figtreeTestFolder());
    QmlScene scene("LatchGallery {}");
    ASSERT_TRUE(scene.root());
    const QImage picture = scene.window().grabWindow();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width(), int(scene.root()->width() * picture.devicePixelRatio()));
    const QString path =
        QDir(QCoreApplication::applicationDirPath()).filePath("../latch-gallery.png");
    EXPECT_TRUE(picture.save(path)) << path.toStdString();
}
