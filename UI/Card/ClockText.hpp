// The running clock's text ("4:07", "1:04:07") and the width it needs.
#pragma once

#include <QString>

class QFont;

namespace brimlatch::ClockText {

/// Whole seconds, never below zero (nor for a time that is not a number).
QString format(double seconds);
/// The text's width in the font, rounded up to a whole point, plus 2.
double width(const QString& text, const QFont& font);

}  // namespace brimlatch::ClockText
