// Character folders written by a test: a manifest's text and sprite sheets
// whose frames are filled with known pixels.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Characters/Companions/CharacterCatalog.hpp"
#include "tests/Support/BuildPaths.hpp"

namespace brimlatch::testing {

inline void writeText(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

/// A sheet of `frames` frames `width` by `height`, each filled with
/// `colour`, its frame index in the red channel when `colour` is invalid.
inline void writeSheet(const std::filesystem::path& file, int frames, int width, int height,
                       QColor colour = QColor()) {
    std::filesystem::create_directories(file.parent_path());
    QImage sheet(std::max(1, frames * width), std::max(1, height), QImage::Format_ARGB32);
    sheet.fill(Qt::transparent);
    for (int f = 0; f < frames; ++f) {
        const QColor fill = colour.isValid() ? colour : QColor(10 * (f + 1), 0, 0);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                sheet.setPixelColor(f * width + x, y, fill);
            }
        }
    }
    ASSERT_TRUE(sheet.save(QString::fromStdString(file.string()), "PNG"));
}

/// A manifest with one inline animation per given mood, each a sheet
/// "<mood>.png" of `frames` frames.
inline std::string manifest(const std::vector<std::string>& moods, int frames = 2, int size = 8) {
    std::string text = R"({"name": "Test", "credit": "Tests", "frameWidth": )" +
                       std::to_string(size) + R"(, "frameHeight": )" + std::to_string(size) +
                       R"(, "animations": {)";
    for (std::size_t i = 0; i < moods.size(); ++i) {
        text += (i ? ", " : "") + std::string("\"") + moods[i] + R"(": {"file": ")" + moods[i] +
                R"(.png", "frames": )" + std::to_string(frames) + R"(, "fps": 4})";
    }
    return text + "}}";
}

/// The characters the build drew into the bundle.
inline const std::vector<NotchCharacter>& bundledArt() {
    static const auto characters =
        CharacterCatalog::load(bundlePath() / "Contents" / "Resources" / "Characters");
    return characters;
}

/// The bundled character `id`.
inline const NotchCharacter& art(const std::string& id) {
    for (const auto& character : bundledArt()) {
        if (character.id == id) {
            return character;
        }
    }
    throw std::runtime_error("no character " + id);
}

/// Makes the bundled art what the views find.
inline void useBundledArt() {
    CharacterCatalog::replaceBundled(bundledArt());
}

}  // namespace brimlatch::testing
