// Draws the application's companion characters: for each one a folder with
// its sprite sheets (horizontal strips of frames) and its manifest. All the
// art is made here, with the same output on every run.
//
//   wick  pixel art, 32-pixel frames, every mood, an intro on alert, and a
//         64-pixel large set for the bigger boxes
//   bit   pixel art, 24-pixel frames, only resting, active and alert
//   glim  smooth drawn art, 40-pixel frames, drawn 1.2 times larger
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

/// A sheet of `count` frames `size` pixels square; `draw` paints frame i at
/// the origin.
QImage sheet(int size, int count, const std::function<void(QPainter&, int)>& draw,
             bool smooth = false) {
    // The frames lie side by side in one row: four 32-pixel frames make an image of 128 by 32.
    QImage image(size * count, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, smooth);
    for (int i = 0; i < count; ++i) {
        // save() and restore() undo the shift, the clip and any pen or brush that draw leaves
        // behind. Without them the shifts would add up, and frame 2 would land three frames along
        // instead of two.
        painter.save();
        painter.translate(i * size, 0);
        // The clip is set after the shift, so it is in the frame's own coordinates and keeps a
        // drawing from spilling into its neighbour.
        painter.setClipRect(0, 0, size, size);
        draw(painter, i);
        painter.restore();
    }
    return image;
}

bool save(const QImage& image, const QString& path) {
    // The message is printed here, so callers only pass the false on.
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "CompanionArt: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

bool writeText(const QString& path, const QByteArray& text) {
    QFile file(path);
    // A write that takes fewer bytes than it was given counts as a failure too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size()) {
        std::fprintf(stderr, "CompanionArt: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Pixel art: cells of `scale` pixels, so that the large set is the same
// drawing on a finer grid with a few details of its own.

struct Pixels {
    // Borrowed: a Pixels is built inside a sheet() callback and must not outlive that call's
    // painter.
    QPainter& painter;
    int scale = 1;

    // Coordinates are cells, not pixels: at scale 2, dot(12, 20) fills pixels 24 to 25 across and
    // 40 to 41 down.
    void dot(int x, int y, const QColor& colour) const {
        painter.fillRect(x * scale, y * scale, scale, scale, colour);
    }
    void rect(int x, int y, int w, int h, const QColor& colour) const {
        painter.fillRect(x * scale, y * scale, w * scale, h * scale, colour);
    }
    /// A detail only the large set shows: one fine pixel at (x, y) of the
    /// fine grid.
    void fine(int x, int y, const QColor& colour) const {
        // These coordinates are not multiplied by scale, so callers double cell positions
        // themselves. At scale 1 there is no finer grid and the detail is dropped.
        if (scale >= 2) {
            painter.fillRect(x, y, 1, 1, colour);
        }
    }
};

// Wick: a small candle with a flame for hair.

const QColor wickOutline(66, 44, 38);
const QColor wickWax(246, 234, 204);
const QColor wickWaxShade(222, 198, 156);
const QColor wickDrip(255, 247, 228);
const QColor wickCheek(240, 150, 140);
const QColor flameOuter(255, 156, 40);
const QColor flameInner(255, 232, 120);
// Only the alert art uses this flame: the running app's test looks for it.
const QColor alertOuter(255, 36, 96);
const QColor alertInner(255, 190, 210);
const QColor sadOuter(120, 140, 176);
const QColor sadInner(196, 208, 230);
const QColor questionInk(96, 164, 255);
const QColor sparkle(255, 214, 64);

enum class Eyes { open, closed, wide, sad, happy };
enum class Mouth { smile, open, flat, frown };

struct WickPose {
    int bob = 0;    // rows the whole candle moves down (negative: up)
    int flame = 6;  // flame height in rows
    int sway = 0;   // columns the flame's tip leans
    QColor outer = flameOuter;
    QColor inner = flameInner;
    Eyes eyes = Eyes::open;
    Mouth mouth = Mouth::smile;
    int question = -1;  // the question mark's bob, -1 for none
    int sparkles = -1;  // the sparkles' phase, -1 for none
    bool bang = false;  // an exclamation mark beside the flame
};

void drawFlame(const Pixels& p, const WickPose& pose, int baseY) {
    // Rows from the bottom up: widths taper to a point that leans by `sway`.
    for (int row = 0; row < pose.flame; ++row) {
        const int y = baseY - row;
        // t runs from 0 at the base to 1 at the tip. A flame of one row has no such span, and the
        // test avoids dividing by zero.
        const double t = pose.flame > 1 ? double(row) / (pose.flame - 1) : 0;
        // Row 0 is narrower than the rows just above it, which rounds the base. A flame of 6 rows
        // gives halves 2, 3, 2, 2, 1, 0, and so outer widths of 6, 8, 6, 6, 4 and 2 columns.
        const int half = row == 0 ? 2 : t < 0.35 ? 3 : t < 0.7 ? 2 : t < 0.9 ? 1 : 0;
        // The lean grows with height and is rounded to whole columns: with sway 1 and 6 rows, the
        // lower three rows stay put and the upper three move by one.
        const int lean = static_cast<int>(std::lround(pose.sway * t));
        const int centre = 16 + lean;
        // The row covers centre - half - 1 to centre + half, an even width. Without lean its
        // middle falls between columns 15 and 16, the same as that of the body, which spans 10 to
        // 21.
        p.rect(centre - half - 1, y, 2 * half + 2, 1, pose.outer);
        // The inner colour leaves one outer column on either side and the top two rows wholly
        // outer, so the flame keeps its rim and its tip.
        if (half >= 1 && row < pose.flame - 2) {
            p.rect(centre - half, y, 2 * half, 1, pose.inner);
        }
    }
}

void drawWick(const Pixels& p, const WickPose& pose) {
    // Everything on the body hangs from top and bottom, so bob moves it as one piece. The feet are
    // on row 29 + bob, so a bob above 2 would push them out of the 32-row frame.
    const int top = 16 + pose.bob;
    const int bottom = 28 + pose.bob;
    // The flame and the wick string.
    drawFlame(p, pose, top - 3);
    // These two rows bridge the gap between the flame's base on row top - 3 and the body's upper
    // outline.
    p.rect(16, top - 2, 1, 2, wickOutline);
    // The body, outlined, with a shaded side and a drip of wax.
    p.rect(10, top, 12, bottom - top + 1, wickOutline);
    // The outline was filled as a solid block; this fill, one cell smaller on each side, leaves
    // its border showing. The shade and the drip must follow, as they paint over the wax.
    p.rect(11, top + 1, 10, bottom - top - 1, wickWax);
    p.rect(19, top + 1, 2, bottom - top - 1, wickWaxShade);
    p.rect(12, top + 1, 2, 3, wickDrip);
    p.dot(12, top + 4, wickDrip);
    // Fine coordinates: with the cell row doubled, these two highlights fall in columns 12 and 13
    // of the drip drawn above.
    p.fine(25, 2 * top + 3, Qt::white);
    p.fine(26, 2 * top + 4, Qt::white);
    // Feet.
    p.rect(12, bottom + 1, 2, 1, wickOutline);
    p.rect(18, bottom + 1, 2, 1, wickOutline);
    // The face.
    const int eyeY = top + 4;
    for (int x : {13, 18}) {
        switch (pose.eyes) {
            case Eyes::open:
                p.rect(x, eyeY, 1, 2, wickOutline);
                p.fine(2 * x, 2 * eyeY, Qt::white);
                break;
            case Eyes::closed:
                p.rect(x - 1, eyeY + 1, 2, 1, wickOutline);
                break;
            case Eyes::wide:
                p.rect(x - 1, eyeY - 1, 2, 3, wickOutline);
                p.dot(x - 1, eyeY - 1, Qt::white);
                break;
            case Eyes::sad:
                // The test on x tells the left eye (13) from the right (18) and mirrors the slant,
                // so that the inner end is the higher one in both.
                p.dot(x - 1, x < 16 ? eyeY + 1 : eyeY, wickOutline);
                p.dot(x, x < 16 ? eyeY : eyeY + 1, wickOutline);
                break;
            case Eyes::happy:
                // The middle cell sits one row above its neighbours, which makes an arch.
                p.dot(x - 1, eyeY + 1, wickOutline);
                p.dot(x, eyeY, wickOutline);
                p.dot(x + 1, eyeY + 1, wickOutline);
                break;
        }
    }
    // The cheeks sit one row below the lowest row that the eyes can reach, eyeY + 1, so no eye
    // shape is painted over.
    p.dot(12, eyeY + 2, wickCheek);
    p.dot(19, eyeY + 2, wickCheek);
    const int mouthY = top + 8;
    switch (pose.mouth) {
        case Mouth::smile:
            // The corners are a row above the middle; the frown below uses the same cells with the
            // rows exchanged.
            p.dot(14, mouthY, wickOutline);
            p.rect(15, mouthY + 1, 2, 1, wickOutline);
            p.dot(17, mouthY, wickOutline);
            break;
        case Mouth::open:
            p.rect(15, mouthY, 2, 2, wickOutline);
            break;
        case Mouth::flat:
            p.rect(14, mouthY + 1, 4, 1, wickOutline);
            break;
        case Mouth::frown:
            p.dot(14, mouthY + 1, wickOutline);
            p.rect(15, mouthY, 2, 1, wickOutline);
            p.dot(17, mouthY + 1, wickOutline);
            break;
    }
    if (pose.question >= 0) {
        // The mark's height comes from question alone and not from pose.bob, so it floats
        // independently of the candle. Row y + 5 stays empty to set off the dot.
        const int y = 5 + pose.question;
        p.rect(24, y, 3, 1, questionInk);
        p.dot(23, y + 1, questionInk);
        p.dot(27, y + 1, questionInk);
        p.dot(27, y + 2, questionInk);
        p.dot(26, y + 3, questionInk);
        p.dot(25, y + 4, questionInk);
        p.dot(25, y + 6, questionInk);
    }
    if (pose.bang) {
        // This shares columns with the question mark, so a pose should set one or the other, as
        // the pose functions here do.
        p.rect(25, 4, 2, 5, alertOuter);
        p.rect(25, 10, 2, 2, alertOuter);
    }
    if (pose.sparkles >= 0) {
        const int spots[4][2] = {{6, 8}, {26, 6}, {5, 20}, {27, 18}};
        for (int i = 0; i < 4; ++i) {
            // Only the parity of the phase counts: an even phase lights spots 0 and 2, an odd one
            // spots 1 and 3. Consecutive phases therefore make the sparkles twinkle.
            if ((i + pose.sparkles) % 2 == 0) {
                const int x = spots[i][0];
                const int y = spots[i][1];
                p.dot(x, y, sparkle);
                p.dot(x - 1, y, sparkle);
                p.dot(x + 1, y, sparkle);
                p.dot(x, y - 1, sparkle);
                p.dot(x, y + 1, sparkle);
            }
        }
    }
}

using Poses = std::vector<WickPose>;

Poses wickResting() {
    // Each pose starts from the WickPose defaults and only the differences are set. The number of
    // poses becomes the number of frames in the sheet, and the manifest text in drawWickFolder
    // repeats it by hand, so change both together.
    Poses poses(4);
    const int sways[] = {0, 1, 0, -1};
    for (int i = 0; i < 4; ++i) {
        poses[i].sway = sways[i];
        poses[i].flame = i % 2 ? 6 : 7;
        // The eyes shut in one frame of four, which at the manifest's 4 fps is a blink once a
        // second.
        poses[i].eyes = i == 3 ? Eyes::closed : Eyes::open;
    }
    return poses;
}

Poses wickActive() {
    Poses poses(6);
    // Neighbouring bobs differ by one row, also from the last frame back to the first, so the loop
    // has no jump.
    const int bobs[] = {0, -1, -2, -1, 0, 1};
    for (int i = 0; i < 6; ++i) {
        poses[i].bob = bobs[i];
        poses[i].flame = 8 + (i % 2);
        poses[i].sway = i % 3 - 1;
        poses[i].mouth = Mouth::open;
    }
    return poses;
}

Poses wickAlertIntro() {
    Poses poses(3);
    for (int i = 0; i < 3; ++i) {
        // The flame grows through 7, 9 and 11 rows while the colour changes after the first frame.
        // The last frame thus already has the colours and about the height of the wickAlert() loop
        // that follows.
        poses[i].flame = 7 + 2 * i;
        poses[i].outer = i == 0 ? flameOuter : alertOuter;
        poses[i].inner = i == 0 ? flameInner : alertInner;
        poses[i].eyes = Eyes::wide;
        poses[i].mouth = Mouth::open;
        poses[i].bob = i == 1 ? -1 : 0;
    }
    return poses;
}

Poses wickAlert() {
    Poses poses(4);
    for (int i = 0; i < 4; ++i) {
        poses[i].flame = 10 + (i % 2);
        poses[i].sway = i % 2 ? 1 : -1;
        poses[i].outer = alertOuter;
        poses[i].inner = alertInner;
        poses[i].eyes = Eyes::wide;
        poses[i].mouth = Mouth::open;
        // On for two frames and off for two: at 8 fps the mark flashes a quarter of a second each
        // way.
        poses[i].bang = i < 2;
    }
    return poses;
}

Poses wickQuestion() {
    Poses poses(4);
    for (int i = 0; i < 4; ++i) {
        poses[i].flame = 6;
        // A positive sway leans the tip to the right, towards the question mark.
        poses[i].sway = i < 2 ? 1 : 2;
        poses[i].mouth = Mouth::flat;
        poses[i].question = i % 2;
        poses[i].eyes = i == 2 ? Eyes::closed : Eyes::open;
    }
    return poses;
}

Poses wickJump() {
    Poses poses(4);
    // A dip, a leap and the way down. The highest frame has its flame's base on row 10 and, with 8
    // rows, its tip on row 3, still inside the frame.
    const int bobs[] = {1, -2, -3, -1};
    for (int i = 0; i < 4; ++i) {
        poses[i].bob = bobs[i];
        poses[i].flame = 8;
        poses[i].eyes = Eyes::happy;
        poses[i].mouth = Mouth::open;
        poses[i].sparkles = i;
    }
    return poses;
}

Poses wickCheer() {
    Poses poses(2);
    for (int i = 0; i < 2; ++i) {
        poses[i].flame = 9;
        poses[i].sway = i ? 1 : -1;
        poses[i].eyes = Eyes::happy;
        poses[i].mouth = Mouth::smile;
        poses[i].sparkles = i;
    }
    return poses;
}

Poses wickFailed() {
    Poses poses(2);
    for (int i = 0; i < 2; ++i) {
        poses[i].bob = 1;
        // A flame of 3 or 4 rows, half the usual height or little more, flickers on a candle that
        // has sunk by one row.
        poses[i].flame = 3 + i;
        poses[i].sway = -1;
        poses[i].outer = sadOuter;
        poses[i].inner = sadInner;
        poses[i].eyes = Eyes::sad;
        poses[i].mouth = Mouth::frown;
    }
    return poses;
}

QImage wickSheet(const Poses& poses, int scale) {
    // The frame size must agree with frameWidth and frameHeight in the manifest: 32 at scale 1, 64
    // at scale 2.
    const int size = 32 * scale;
    // Capturing by reference is sound because sheet() makes all its calls to the lambda before it
    // returns.
    return sheet(size, static_cast<int>(poses.size()), [&](QPainter& painter, int i) {
        drawWick(Pixels{painter, scale}, poses[static_cast<std::size_t>(i)]);
    });
}

bool drawWickFolder(const QDir& root) {
    const QString folder = root.filePath(QStringLiteral("wick"));
    if (!QDir().mkpath(folder)) {
        return false;
    }
    // The first member becomes the file's stem, so it has to match the "file" entries in the
    // manifest below.
    const std::vector<std::pair<const char*, Poses>> base{
        {"resting", wickResting()},         {"active", wickActive()},
        {"alert-intro", wickAlertIntro()},  {"alert", wickAlert()},
        {"question", wickQuestion()},       {"celebrating-jump", wickJump()},
        {"celebrating-cheer", wickCheer()}, {"failed", wickFailed()}};
    for (const auto& [name, poses] : base) {
        if (!save(wickSheet(poses, 1), folder + "/" + name + ".png")) {
            return false;
        }
    }
    // The large set reuses the same poses, so its frame counts match those of the small sheets.
    // Only these three moods are listed under "large" in the manifest.
    const std::vector<std::pair<const char*, Poses>> large{{"large-resting", wickResting()},
                                                           {"large-active", wickActive()},
                                                           {"large-alert", wickAlert()}};
    for (const auto& [name, poses] : large) {
        if (!save(wickSheet(poses, 2), folder + "/" + name + ".png")) {
            return false;
        }
    }
    // The manifest is written last, so a sheet that fails to save ends the function before a
    // manifest naming it is written.
    return writeText(folder + "/manifest.json", R"({
  "name": "Wick",
  "credit": "Brimlatch",
  "frameWidth": 32,
  "frameHeight": 32,
  "animations": {
    "resting": { "file": "resting.png", "frames": 4, "fps": 4 },
    "active": { "file": "active.png", "frames": 6, "fps": 8 },
    "alert": {
      "intro": [{ "file": "alert-intro.png", "frames": 3, "fps": 10 }],
      "file": "alert.png", "frames": 4, "fps": 8
    },
    "question": { "file": "question.png", "frames": 4, "fps": 4 },
    "celebrating": {
      "sequence": [
        { "file": "celebrating-jump.png", "frames": 4, "fps": 8, "plays": 2 },
        { "file": "celebrating-cheer.png", "frames": 2, "fps": 4 }
      ]
    },
    "failed": { "file": "failed.png", "frames": 2, "fps": 2 }
  },
  "large": {
    "frameWidth": 64,
    "frameHeight": 64,
    "animations": {
      "resting": { "file": "large-resting.png", "frames": 4, "fps": 4 },
      "active": { "file": "large-active.png", "frames": 6, "fps": 8 },
      "alert": { "file": "large-alert.png", "frames": 4, "fps": 8 }
    }
  }
}
)");
}

// Bit: a small square robot with an antenna light.

const QColor bitOutline(34, 48, 58);
const QColor bitShell(96, 204, 192);
const QColor bitShellShade(64, 160, 150);
const QColor bitScreen(24, 36, 44);
const QColor bitEye(150, 255, 200);
const QColor bitLamp(255, 220, 90);
const QColor bitAlarm(240, 64, 64);

// A negative bob moves the robot up. With lampOn false the lamp is painted in the outline colour
// whatever lamp says, and arms is an offset in rows, where 0 draws no arms.
void drawBit(const Pixels& p, int bob, bool lampOn, const QColor& lamp, int eyes, int arms) {
    // The lamp starts at top - 6, which is row 1 without bob, so a bob of -1 already reaches the
    // top row of the frame.
    const int top = 7 + bob;
    p.rect(11, top - 4, 1, 3, bitOutline);
    p.rect(10, top - 6, 3, 2, lampOn ? lamp : bitOutline);
    p.rect(4, top, 16, 13, bitOutline);
    p.rect(5, top + 1, 14, 11, bitShell);
    // The shade goes over the shell but under the screen, which covers part of its first column.
    p.rect(16, top + 1, 3, 11, bitShellShade);
    p.rect(7, top + 3, 10, 6, bitScreen);
    // Eyes: 0 resting (lines), 1 open, 2 wide.
    for (int x : {9, 13}) {
        if (eyes == 0) {
            p.rect(x, top + 6, 2, 1, bitEye);
        } else if (eyes == 1) {
            p.rect(x, top + 5, 2, 2, bitEye);
        } else {
            p.rect(x, top + 4, 2, 3, bitEye);
        }
    }
    p.rect(6, top + 13, 3, 2, bitOutline);
    p.rect(15, top + 13, 3, 2, bitOutline);
    if (arms != 0) {
        // The arms move in opposite directions: with arms at 2 the left one rises two rows and the
        // right one drops two, and a negative value swaps them.
        p.rect(2, top + 6 - arms, 2, 2, bitOutline);
        p.rect(20, top + 6 + arms, 2, 2, bitOutline);
    }
}

bool drawBitFolder(const QDir& root) {
    const QString folder = root.filePath(QStringLiteral("bit"));
    if (!QDir().mkpath(folder)) {
        return false;
    }
    const auto resting = sheet(24, 2, [](QPainter& painter, int i) {
        drawBit(Pixels{painter, 1}, 0, i == 0, bitLamp, 0, 0);
    });
    const auto active = sheet(24, 4, [](QPainter& painter, int i) {
        // Frames alternate between two poses: standing with arms -1, and raised by one row with
        // arms 1.
        drawBit(Pixels{painter, 1}, i % 2 ? -1 : 0, true, bitLamp, 1, i % 2 ? 1 : -1);
    });
    const auto alert = sheet(24, 2, [](QPainter& painter, int i) {
        // The body holds still with wide eyes, and only the lamp changes, lit in frame 0 and dark
        // in frame 1.
        drawBit(Pixels{painter, 1}, 0, i == 0, bitAlarm, 2, 2);
    });
    if (!save(resting, folder + "/resting.png") || !save(active, folder + "/active.png") ||
        !save(alert, folder + "/alert.png")) {
        return false;
    }
    return writeText(folder + "/manifest.json", R"({
  "name": "Bit",
  "credit": "Brimlatch",
  "frameWidth": 24,
  "frameHeight": 24,
  "animations": {
    "resting": { "file": "resting.png", "frames": 2, "fps": 2 },
    "active": { "file": "active.png", "frames": 4, "fps": 8 },
    "alert": { "file": "alert.png", "frames": 2, "fps": 6 }
  }
}
)");
}

// Glim: a soft glowing wisp, drawn with smooth edges.

struct GlimPose {
    double lift = 0;  // pixels up
    double radius = 11;
    QColor glow{150, 130, 255};
    QColor core{236, 232, 255};
    double blink = 0;  // 0 open, 1 shut
    double ring = -1;  // a widening ring's radius, -1 for none
};

void drawGlim(QPainter& painter, const GlimPose& pose) {
    const QPointF centre(20, 21 - pose.lift);
    QRadialGradient halo(centre, pose.radius + 6);
    // Both stops share one hue and differ in alpha, 110 at the centre and 0 at the rim, so the
    // halo fades out without an edge.
    QColor outer = pose.glow;
    outer.setAlpha(0);
    QColor mid = pose.glow;
    mid.setAlpha(110);
    halo.setColorAt(0, mid);
    halo.setColorAt(1, outer);
    painter.setPen(Qt::NoPen);
    painter.setBrush(halo);
    painter.drawEllipse(centre, pose.radius + 6, pose.radius + 6);
    // The gradient's centre is moved up and to the left of the body's, which puts the bright core
    // off centre like a highlight.
    QRadialGradient body(centre - QPointF(3, 3), pose.radius * 1.3);
    body.setColorAt(0, pose.core);
    body.setColorAt(1, pose.glow);
    painter.setBrush(body);
    // A teardrop: a circle with a tail curling down to the right.
    QPainterPath shape;
    shape.addEllipse(centre, pose.radius, pose.radius);
    QPainterPath tail;
    // The tail starts and ends just inside the circle, about 0.92 and 0.95 of the radius from its
    // centre, so the two shapes overlap and leave no gap.
    tail.moveTo(centre + QPointF(pose.radius * 0.2, pose.radius * 0.9));
    tail.quadTo(centre + QPointF(pose.radius * 0.9, pose.radius * 1.5),
                centre + QPointF(pose.radius * 1.2, pose.radius * 1.1));
    tail.quadTo(centre + QPointF(pose.radius * 0.8, pose.radius * 0.6),
                centre + QPointF(pose.radius * 0.9, pose.radius * 0.3));
    tail.closeSubpath();
    // Joining the paths first makes one outline with one gradient fill, with no seam where the
    // tail meets the circle.
    painter.drawPath(shape.united(tail));
    painter.setBrush(QColor(40, 30, 80));
    // The height goes from 4 pixels open to 0.8 shut, so a closed eye remains as a thin line.
    // drawEllipse takes radii, hence the half below.
    const double eyeHeight = 3.2 * (1 - pose.blink) + 0.8;
    for (double dx : {-3.5, 3.5}) {
        painter.drawEllipse(QPointF(centre.x() + dx, centre.y() - 1), 1.5, eyeHeight / 2);
    }
    if (pose.ring >= 0) {
        QColor ring = pose.core;
        // The ring fades as it widens: radius 8 gives alpha 120, radius 19 about 10. A radius
        // above 20 would make the alpha negative.
        ring.setAlpha(static_cast<int>(200 * (1 - pose.ring / 20)));
        // Without this the ring would be filled with the dark brush left from the eyes.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ring, 1.5));
        painter.drawEllipse(centre, pose.ring, pose.ring);
    }
}

bool drawGlimFolder(const QDir& root) {
    const QString folder = root.filePath(QStringLiteral("glim"));
    if (!QDir().mkpath(folder)) {
        return false;
    }
    constexpr double pi = 3.14159265358979323846;
    const auto resting = sheet(
        40, 6,
        [&](QPainter& painter, int i) {
            GlimPose pose;
            // Six steps make one full turn, so a seventh frame would equal the first and the loop
            // closes smoothly.
            pose.lift = 1.5 * std::sin(i * 2 * pi / 6);
            pose.radius = 10.5 + 0.5 * std::cos(i * 2 * pi / 6);
            pose.blink = i == 4 ? 1 : 0;
            drawGlim(painter, pose);
        },
        true);
    const auto active = sheet(
        40, 8,
        [&](QPainter& painter, int i) {
            GlimPose pose;
            // The absolute value turns one sine wave into two hops per loop: the wisp is down at
            // frames 0 and 4 and highest at 2 and 6.
            pose.lift = 3 * std::fabs(std::sin(i * pi / 4));
            pose.glow = QColor(110, 200, 255);
            drawGlim(painter, pose);
        },
        true);
    const auto alert = sheet(
        40, 4,
        [&](QPainter& painter, int i) {
            GlimPose pose;
            pose.glow = i % 2 ? QColor(255, 150, 60) : QColor(255, 110, 40);
            pose.radius = i % 2 ? 11.5 : 10.5;
            drawGlim(painter, pose);
        },
        true);
    const auto celebrating = sheet(
        40, 6,
        [&](QPainter& painter, int i) {
            GlimPose pose;
            // Dividing by 5 rather than 6 brings the lift back to zero on the last frame. The
            // manifest sets "loop" to false here, so the animation ends on the ground instead of
            // leading into frame 0.
            pose.lift = 4 * std::sin(i * pi / 5);
            pose.glow = QColor(255, 200, 90);
            // The radius grows from 8 to 19 over the six frames, below the 20 at which drawGlim's
            // fade reaches zero.
            pose.ring = 8 + 2.2 * i;
            drawGlim(painter, pose);
        },
        true);
    if (!save(resting, folder + "/resting.png") || !save(active, folder + "/active.png") ||
        !save(alert, folder + "/alert.png") || !save(celebrating, folder + "/celebrating.png")) {
        return false;
    }
    return writeText(folder + "/manifest.json", R"({
  "name": "Glim",
  "credit": "Brimlatch",
  "frameWidth": 40,
  "frameHeight": 40,
  "scale": 1.2,
  "smooth": true,
  "animations": {
    "resting": { "file": "resting.png", "frames": 6, "fps": 6 },
    "active": { "file": "active.png", "frames": 8, "fps": 12 },
    "alert": { "file": "alert.png", "frames": 4, "fps": 8 },
    "celebrating": { "file": "celebrating.png", "frames": 6, "fps": 10, "loop": false }
  }
}
)");
}

}  // namespace

int main(int argc, char** argv) {
    // Wrong usage exits with 2, and a folder or file that cannot be made with 1, so a calling
    // script can tell them apart.
    if (argc != 2) {
        std::fprintf(stderr, "usage: CompanionArt <characters folder>\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(root.path())) {
        std::fprintf(stderr, "CompanionArt: cannot make %s\n", argv[1]);
        return 1;
    }
    // The && stops at the first character that fails, and those after it are not drawn.
    const bool drawn = drawWickFolder(root) && drawBitFolder(root) && drawGlimFolder(root);
    return drawn ? 0 : 1;
}
