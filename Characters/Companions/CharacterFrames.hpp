// Cuts sprite sheets into frame images, keeps them in a cost-limited cache
// shared by the process, and measures the box a character's visible pixels
// occupy so that it can be drawn tightly cropped. Any thread.
#pragma once

#include <QImage>
#include <QRectF>

#include <optional>
#include <string>
#include <vector>

#include "Characters/Companions/NotchCharacter.hpp"

namespace brimlatch::CharacterFrames {

/// The frame cache's total cost: bytes of pixels held.
inline constexpr long long cacheLimit = 20 * 1024 * 1024;
/// The most bytes of pixels one clip holds: each view also makes a texture
/// of every frame it plays, so a clip and its textures together stay within
/// the cache's size.
inline constexpr long long clipLimit = cacheLimit / 2;
/// A sheet whose decoded pixels would exceed this is not read.
inline constexpr long long sheetLimit = 64 * 1024 * 1024;
/// A pixel is visible when its alpha is above this.
inline constexpr int visibleAlpha = 10;

/// The frames of `step`, cut with `frameWidth` (the manifest's when absent)
/// from `content` of each frame; empty when the sheet cannot be had.
std::vector<QImage> load(const AnimationStep& step, const NotchCharacter& character,
                         const QRectF& content, std::optional<int> frameWidth = std::nullopt);

/// The rectangle of a frame, origin at its top-left, holding every visible
/// pixel of the character's base art; the whole frame for smooth art or when
/// nothing is visible. Measured once per character folder per run.
QRectF contentBox(const NotchCharacter& character);

/// A copy of `image` in pixels of its own: 8-bit RGBA, alpha premultiplied
/// and stored last, so that measuring reads alpha from the last byte of
/// every pixel whatever the file's format.
QImage ownPixels(const QImage& image);

/// The cache key of a cut.
std::string cacheKey(const std::filesystem::path& sheet, int frameWidth, const QRectF& content,
                     int frames);

/// The bytes of pixels `frame` holds.
long long cost(const QImage& frame);

/// How many sheets were decoded since the process started.
long long decodeCount();
/// Empties the frame cache and the box cache.
void clearCaches();

}  // namespace brimlatch::CharacterFrames
