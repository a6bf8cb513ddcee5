// Where the test build keeps the fetched Figtree: in the bundle next to the
// test programs' folder.
#pragma once

#include <QCoreApplication>
#include <QDir>

inline QString figtreeTestFolder() {
    return QDir(QCoreApplication::applicationDirPath())
        .filePath("../Brimlatch.app/Contents/Resources/Fonts/Figtree");
}
