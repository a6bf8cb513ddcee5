/*
 * Builds the words and colours for the marks of a session that runs on another machine, from the
 * arguments and the palette alone, so no call depends on an earlier one.
 */
#include "UI/Card/RemoteCardWords.hpp"

#include "UI/Latch/Palette.hpp"

namespace brimlatch::card {

// The name is appended as given: an empty one leaves "Runs on " with its trailing space.
QString RemoteCardWords::badgeHelp(const QString& machine) {
    return QStringLiteral("Runs on ") + machine;
}

QString RemoteCardWords::badgeAccessibleName(const QString& machine) {
    return QStringLiteral("On ") + machine;
}

double RemoteCardWords::badgeMaximumWidth(latch::PanelWidthClass::Kind kind) {
    return kind == latch::PanelWidthClass::Kind::Compact ? 104 : 150;
}

QColor RemoteCardWords::badgeInk(bool lit, const QColor& litInk) {
    return lit ? litInk : latch::Palette::harbor();
}

QColor RemoteCardWords::badgeFill(bool lit) {
    // fill is a copy, so setting its alpha leaves the palette's harbor unchanged.
    QColor fill = lit ? QColor(Qt::black) : latch::Palette::harbor();
    fill.setAlphaF(lit ? 0.12f : 0.14f);
    return fill;
}

QString RemoteCardWords::noteText(const QString& machine) {
    return QStringLiteral("Answer on ") + machine;
}

QString RemoteCardWords::noteHelp(const QString& machine) {
    return QStringLiteral("This session runs on ") + machine +
           QStringLiteral(". The notch shows it, but answers are given in its terminal there.");
}

}  // namespace brimlatch::card
