/*
 * Turns sheet files into cropped frames and measures the box of visible pixels. load() looks in
 * the frame cache, and on a miss cut() decodes the sheet through readSheet() and copies the frames
 * out of it; contentBox() works the same way with measure() and the box cache. Each cache has its
 * own lock, held for the lookup and the insert but not while decoding, so two threads may do the
 * same work twice and the later result stays.
 */
#include "Characters/Companions/CharacterFrames.hpp"

#include <QCache>
#include <QImageReader>
#include <QString>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

namespace brimlatch::CharacterFrames {
namespace {

namespace fs = std::filesystem;

struct Cut {
    std::vector<QImage> frames;
};

struct Caches {
    std::mutex frameLock;
    QCache<QString, Cut> frames{cacheLimit};
    std::mutex boxLock;
    std::map<std::string, QRectF> boxes;
};

Caches& caches() {
    // Never deleted, so threads still running while the process ends can go on using it.
    static auto* shared = new Caches;
    return *shared;
}

std::atomic<long long> decodes{0};

/// Sheets are named by a plain file name inside the character folder.
bool isPlainName(const std::string& name) {
    // The test for ".." refuses any name with two dots in a row, "a..b.png" included.
    return !name.empty() && name.find('/') == std::string::npos &&
           name.find("..") == std::string::npos && name != ".";
}

/// The sheet's first image as own pixels; a null image when it cannot be read.
QImage readSheet(const fs::path& folder, const std::string& file) {
    if (!isPlainName(file)) {
        return {};
    }
    QImageReader reader(QString::fromStdString((folder / file).string()));
    reader.setAutoTransform(false);
    // Also for a file whose header does not tell its size.
    reader.setAllocationLimit(static_cast<int>(sheetLimit / (1024 * 1024)));
    // For a format that gives its size up front, an oversized sheet is refused before its pixels
    // are decoded. A 4096 x 4096 sheet is exactly the 64 MiB limit and passes; one more row is
    // refused.
    const QSize size = reader.size();
    if (size.isValid() && static_cast<long long>(size.width()) * size.height() * 4 > sheetLimit) {
        return {};
    }
    // Counted before reading, so a decode that fails counts too.
    ++decodes;
    const QImage image = reader.read();
    if (image.isNull()) {
        return {};
    }
    return ownPixels(image);
}

/// The default text of a floating-point number: "0.0", "32.0", "4.5".
std::string decimal(double value) {
    if (value == static_cast<double>(static_cast<long long>(value))) {
        return std::to_string(static_cast<long long>(value)) + ".0";
    }
    // 17 significant digits tell any two doubles apart, so different boxes do not end up with the
    // same cache key.
    return QString::number(value, 'g', 17).toStdString();
}

std::vector<QImage> cut(const AnimationStep& step, const fs::path& folder, const QRectF& content,
                        int frameWidth) {
    std::vector<QImage> frames;
    if (frameWidth <= 0 || step.frames <= 0) {
        return frames;
    }
    const QImage sheet = readSheet(folder, step.file);
    if (sheet.isNull()) {
        return frames;
    }
    // Whole frames only: a sheet 200 pixels wide holds six frames of 32, so a step asking for 8
    // gets 6 and the last 8 columns go unused.
    const int count = std::min(sheet.width() / frameWidth, step.frames);
    // Within one frame's cell: a huge content box never makes a frame larger
    // than the cell, nor overflows the pixel arithmetic.
    const QRect area =
        content.intersected(QRectF(0, 0, frameWidth, sheet.height())).toAlignedRect();
    long long total = 0;
    for (int i = 0; i < count; ++i) {
        const QRect crop = area.translated(i * frameWidth, 0).intersected(sheet.rect());
        if (crop.isEmpty()) {
            continue;
        }
        // No clip could hold more than this of one step.
        total += static_cast<long long>(crop.width()) * crop.height() * 4;
        if (total > clipLimit) {
            break;
        }
        // A deep copy of the cropped part, so the frames do not keep the whole sheet in memory.
        frames.push_back(sheet.copy(crop));
    }
    return frames;
}

QRectF measure(const NotchCharacter& character) {
    const int W = character.manifest.frameWidth;
    const int H = character.manifest.frameHeight;
    const QRectF whole(0, 0, W, H);
    if (W < 1 || H < 1) {
        return whole;
    }
    // Each sheet is read once, for the most frames any step takes from it:
    // a sheet that many steps name is not decoded again for each.
    std::map<std::string, int> sheets;
    for (const auto& [key, animation] : character.manifest.animations) {
        for (const auto* steps : {&animation.intro, &animation.steps}) {
            for (const auto& step : *steps) {
                auto& most = sheets[step.file];
                most = std::max(most, step.frames);
            }
        }
    }
    // Inverted start values: the first visible pixel replaces all four, and a right edge still at
    // -1 means none was found. One box spans the frames of every mood, so the crop does not shift
    // when the mood changes.
    int left = W, top = H, right = -1, bottom = -1;
    for (const auto& [file, taken] : sheets) {
        const QImage sheet = readSheet(character.directory, file);
        if (sheet.isNull()) {
            continue;
        }
        const int frames = std::min(sheet.width() / W, taken);
        for (int f = 0; f < frames; ++f) {
            for (int y = 0; y < std::min(H, sheet.height()); ++y) {
                const uchar* row = sheet.constScanLine(y);
                for (int x = 0; x < W; ++x) {
                    const int column = f * W + x;
                    // The fourth byte is alpha only in the format ownPixels() converts to; another
                    // pixel layout would break this test.
                    if (row[column * 4 + 3] > visibleAlpha) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
                }
            }
        }
    }
    if (right < 0) {
        return whole;
    }
    // Both edges are inclusive, hence the + 1: visible columns 5 to 20 make a width of 16.
    return QRectF(left, top, right - left + 1, bottom - top + 1);
}

}  // namespace

QImage ownPixels(const QImage& image) {
    QImage own = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (own.isNull()) {
        return image;
    }
    // Detached, so that the frames never share the decoder's buffer.
    own.detach();
    return own;
}

std::string cacheKey(const fs::path& sheet, int frameWidth, const QRectF& content, int frames) {
    return sheet.string() + "|" + std::to_string(frameWidth) + "|" + decimal(content.x()) + "," +
           decimal(content.y()) + "," + decimal(content.width()) + "," + decimal(content.height()) +
           "|" + std::to_string(frames);
}

std::vector<QImage> load(const AnimationStep& step, const NotchCharacter& character,
                         const QRectF& content, std::optional<int> frameWidth) {
    const int width = frameWidth.value_or(character.manifest.frameWidth);
    const QString key = QString::fromStdString(
        cacheKey(character.directory / step.file, width, content, step.frames));
    auto& shared = caches();
    {
        std::lock_guard lock(shared.frameLock);
        // object() also marks the entry as recently used, so even the lookup needs the lock. The
        // list is copied out before the lock is released, as another thread may then evict the
        // entry; the copied images share its pixels.
        if (const Cut* hit = shared.frames.object(key)) {
            return hit->frames;
        }
    }
    auto frames = cut(step, character.directory, content, width);
    long long total = 0;
    for (const auto& frame : frames) {
        total += cost(frame);
    }
    {
        std::lock_guard lock(shared.frameLock);
        // The cache takes ownership of the new Cut and evicts older entries to make room. An
        // unreadable sheet is stored too, as an empty list of cost 0, so it is not tried again
        // while that entry stays.
        shared.frames.insert(key, new Cut{frames}, static_cast<qsizetype>(total));
    }
    return frames;
}

QRectF contentBox(const NotchCharacter& character) {
    if (character.manifest.smooth.value_or(false)) {
        return QRectF(0, 0, character.manifest.frameWidth, character.manifest.frameHeight);
    }
    auto& shared = caches();
    const std::string path = character.directory.string();
    {
        std::lock_guard lock(shared.boxLock);
        if (const auto found = shared.boxes.find(path); found != shared.boxes.end()) {
            return found->second;
        }
    }
    const QRectF box = measure(character);
    std::lock_guard lock(shared.boxLock);
    shared.boxes[path] = box;
    return box;
}

long long cost(const QImage& frame) {
    return static_cast<long long>(frame.bytesPerLine()) * frame.height();
}

long long decodeCount() {
    return decodes.load();
}

// Frames already handed out stay valid, since each QImage keeps its shared pixels alive.
void clearCaches() {
    auto& shared = caches();
    {
        std::lock_guard lock(shared.frameLock);
        shared.frames.clear();
    }
    std::lock_guard lock(shared.boxLock);
    shared.boxes.clear();
}

}  // namespace brimlatch::CharacterFrames
