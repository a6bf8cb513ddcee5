/*
 * Registers the font files of a folder with Qt and hands out fonts from them, with the system face
 * as fallback. One process-wide state holds the registered ids, the matched family and whether
 * loading was tried; font() asks family(), which loads the bundled folder the first time unless
 * load() or unload() ran before.
 */
#include "UI/Latch/Figtree.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

#include <algorithm>
#include <mutex>
#include <vector>

#include "UI/Latch/TextStyle.hpp"

namespace brimlatch::latch {
namespace {

struct Loaded {
    std::vector<int> ids;
    std::optional<QString> family;
    bool tried = false;
};

Loaded& loaded() {
    static Loaded state;
    return state;
}

}  // namespace

std::optional<QString> Figtree::load(const QString& folder) {
    // Drops the previous folder's fonts, so the ids and family describe this folder alone.
    unload();
    Loaded& state = loaded();
    state.tried = true;
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList({"*.woff2", "*.woff", "*.ttf", "*.otf"}, QDir::Files, QDir::Name)) {
        const int id = QFontDatabase::addApplicationFont(dir.filePath(name));
        if (id < 0) {
            continue;
        }
        // Recorded before the family check, so unload() also removes files that answer to another
        // family.
        state.ids.push_back(id);
        // A file that answers to another family is not Figtree, whatever
        // it is called: the views then use the system face.
        if (QFontDatabase::applicationFontFamilies(id).contains(familyName)) {
            state.family = familyName;
        }
    }
    return state.family;
}

void Figtree::unload() {
    Loaded& state = loaded();
    for (int id : state.ids) {
        QFontDatabase::removeApplicationFont(id);
    }
    state = Loaded{};
    // Stays set so that family() does not bring the bundled face back after an unload; a further
    // load() can.
    state.tried = true;
}

std::optional<QString> Figtree::family() {
    Loaded& state = loaded();
    if (!state.tried) {
        load(bundledFolder());
    }
    return state.family;
}

QString Figtree::bundledFolder() {
    return QDir(QCoreApplication::applicationDirPath()).filePath("../Resources/Fonts/Figtree");
}

int Figtree::nearestStaticWeight(int weight) {
    // Integer division rounds to the nearest hundred, halves upwards: 449 gives 400 and 450 gives
    // 500. The second clamp lifts 100 and 200 to 300.
    const int rounded = (std::clamp(weight, 100, 900) + 50) / 100 * 100;
    return std::clamp(rounded, lightestWeight, heaviestWeight);
}

QFont Figtree::font(int pixelSize, int weight) {
    if (family()) {
        QFont font(familyName);
        font.setWeight(static_cast<QFont::Weight>(nearestStaticWeight(weight)));
        font.setPixelSize(pixelSize);
        // Only the face itself, never one the font system substitutes.
        if (QFontInfo(font).family() == familyName) {
            return font;
        }
    }
    QFont font(TextStyle::systemFamily());
    // The system face gets the wanted weight unrounded, as the static files' limits do not apply
    // to it.
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setPixelSize(pixelSize);
    return font;
}

}  // namespace brimlatch::latch
