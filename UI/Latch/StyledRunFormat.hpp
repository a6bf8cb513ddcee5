// The look of one run of styled agent text in a text document: emphasis,
// strong, struck-through, code spans on the sunken tile and links in the link
// colour, underlined. Whether a link opens is the caller's.
#pragma once

#include <QFont>
#include <QTextCharFormat>

#include "Core/Payload/PlanMarkdown.hpp"

namespace brimlatch::latch {

QTextCharFormat styledRunFormat(const StyledText::Run& run, const QFont& base, const QFont& code);

}  // namespace brimlatch::latch
