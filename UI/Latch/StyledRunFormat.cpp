/*
 * Builds the character format of one run by layering its intents and link over a base or code
 * font.
 */
#include "UI/Latch/StyledRunFormat.hpp"

#include "UI/Latch/Palette.hpp"

namespace brimlatch::latch {

QTextCharFormat styledRunFormat(const StyledText::Run& run, const QFont& base, const QFont& code) {
    QTextCharFormat format;
    QFont font = run.intents & StyledText::code ? code : base;
    if (run.intents & StyledText::emphasized) {
        font.setItalic(true);
    }
    if (run.intents & StyledText::stronglyEmphasized) {
        font.setWeight(QFont::Bold);
    }
    if (run.intents & StyledText::strikethrough) {
        font.setStrikeOut(true);
    }
    // Comes before the link's underline, since setFont() also sets the underline from the font.
    format.setFont(font);
    if (run.intents & StyledText::code) {
        format.setBackground(Palette::tile2());
        format.setForeground(QColor(Qt::white));
    }
    if (run.link) {
        // Replaces the white of a code span, whose tile background stays.
        format.setForeground(Palette::link());
        format.setFontUnderline(true);
        format.setUnderlineColor(Palette::withOpacity(Palette::link(), 0.45));
    }
    return format;
}

}  // namespace brimlatch::latch
