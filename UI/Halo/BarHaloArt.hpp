// The pictures of one bar announcement, drawn once when its halo starts: the
// kind's symbol and word (with the agent's icon for a single event) beside
// the housing on the left, the folder on the right, and the detail line, as
// one image or, under reduced motion, as pages that each fit the chin.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "Core/Agents/AgentKind.hpp"
#include "Core/Store/BarAnnouncement.hpp"
#include "UI/Halo/HaloPlan.hpp"
#include "Windows/Geometry/NotchGeometry.hpp"

namespace brimlatch::halo {

/// The halo's colour and symbol per announcement kind.
namespace BarHaloLayout {
QColor colour(BarAnnouncementKind kind);
QString symbol(BarAnnouncementKind kind);
}  // namespace BarHaloLayout

struct BarHaloArt {
    /// What the left image is made of, in order: the icon (single events
    /// only), the symbol, the word.
    struct Left {
        std::optional<std::optional<AgentBrand>> icon;  // the brand whose icon shows
        double iconSize = 0;
        QString symbol;
        double symbolSize = 0;
        QString word;
        double wordSize = 0;
        QColor colour;
    };

    BarHaloArt(const BarAnnouncement& announcement, const NotchGeometry& geometry, double scale,
               bool pagesUnderReduceMotion);

    Left leftParts;
    QString folder;
    double folderSize = 0;
    QImage left;
    QImage right;
    /// One image, one per page, or none.
    std::vector<QImage> lineImages;
    /// The page texts when the line was split.
    QStringList pageTexts;
    std::optional<HaloPlan::LineMetrics> line;

    /// The detail line's face: the system font, 13 points, semibold.
    static QFont lineFont();
    /// Greedy word wrap into pages that each fit `room` points; a word wider
    /// than the room stays whole on its own page.
    static QStringList pages(const QString& text, double room);
    /// The folder's proposed width.
    static constexpr double folderRoom = 124;
};

}  // namespace brimlatch::halo
