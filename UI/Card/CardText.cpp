/*
 * Parses inline markdown into runs and wraps each run's escaped text in the tags its intents call
 * for, innermost first. A run that is both code and strong becomes a font element inside a b
 * element.
 */
#include "UI/Card/CardText.hpp"

#include "Core/Payload/PlanMarkdown.hpp"

namespace brimlatch::card::CardText {

QString styled(std::string_view markdown) {
    const StyledText text = PlanMarkdown::inlineStyled(markdown);
    QString out;
    for (const auto& run : text.runs) {
        // Escaping comes before any tag is added, or the tags themselves would be escaped: "a<b"
        // becomes "a&lt;b". Line breaks follow it for the same reason, since rich text would show
        // a bare newline as a space.
        QString piece = QString::fromStdString(run.text).toHtmlEscaped();
        piece.replace('\n', QStringLiteral("<br>"));
        if (run.intents & StyledText::code) {
            piece = QStringLiteral("<font face=\"DejaVu Sans Mono\">") + piece +
                    QStringLiteral("</font>");
        }
        if (run.intents & StyledText::strikethrough) {
            piece = QStringLiteral("<s>") + piece + QStringLiteral("</s>");
        }
        if (run.intents & StyledText::emphasized) {
            piece = QStringLiteral("<i>") + piece + QStringLiteral("</i>");
        }
        if (run.intents & StyledText::stronglyEmphasized) {
            piece = QStringLiteral("<b>") + piece + QStringLiteral("</b>");
        }
        // A link keeps only an underline; its target is never written out.
        if (run.link) {
            piece = QStringLiteral("<u>") + piece + QStringLiteral("</u>");
        }
        out += piece;
    }
    return out;
}

}  // namespace brimlatch::card::CardText
