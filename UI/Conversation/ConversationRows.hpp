// Display blocks as the values the row views draw: every block becomes a map
// with its "kind", its "id" and the texts, glyphs and flags of its row, all
// worked out here so that the views only place them. Nested parts (a run's
// steps, a worked card's inner blocks) are lists of such maps.
#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <string>
#include <vector>

#include "Conversation/Model/ConversationBlock.hpp"

namespace brimlatch::conversation {

struct RowContext {
    /// The session's working folder; may be empty or "unknown".
    std::string cwd;
    /// The account's home folder, for the tilde in display paths.
    std::string home;
    /// When the rows are made: ages and day names are worked out against it.
    Date now;
};

namespace ConversationRows {

QVariantMap row(const ConversationBlock& block, const RowContext& context);
QVariantList rows(const std::vector<ConversationBlock>& blocks, const RowContext& context);
/// The rows of a helper's calls, the last 12 only.
QVariantList helperCallRows(const std::vector<ToolCall>& calls);
/// Line feeds as spaces, for texts drawn on one line.
QString oneLine(const std::string& text);

}  // namespace ConversationRows
}  // namespace brimlatch::conversation
