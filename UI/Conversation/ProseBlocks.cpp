/*
 * Turns markdown into nested maps and lists that QML can read without knowing the parser's types.
 * The text is parsed once into blocks, and two overloads then call each other, one for a single
 * block and one for a list, so quotes and list items can hold further blocks to any depth. Two
 * small helpers work out what a view needs beyond the maps: an item's number and a table's width.
 */
#include "ProseBlocks.hpp"

#include <QVariantMap>

#include "Conversation/Prose/MarkdownBlocks.hpp"

namespace brimlatch::conversation {
namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

QStringList strings(const std::vector<std::string>& texts) {
    QStringList list;
    for (const auto& text : texts)
        list << qs(text);
    return list;
}

// Declared ahead because the single-block overload below calls it for quotes and list items.
QVariantList converted(const std::vector<MarkdownBlock>& blocks);

QVariantMap converted(const MarkdownBlock& block) {
    QVariantMap map;
    // The type held by the variant picks the branch at compile time, so each branch may use fields
    // that only its own type has. A type without a branch falls to the last one and becomes a
    // rule.
    std::visit(
        [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, MarkdownBlock::Heading>) {
                map["kind"] = "heading";
                map["level"] = value.level;
                map["text"] = qs(value.text);
            } else if constexpr (std::is_same_v<T, MarkdownBlock::Paragraph>) {
                map["kind"] = "paragraph";
                map["text"] = qs(value.text);
            } else if constexpr (std::is_same_v<T, MarkdownBlock::List>) {
                map["kind"] = "list";
                map["ordered"] = value.ordered;
                map["start"] = qint64(value.start);
                QVariantList items;
                for (const MarkdownListItem& item : value.items) {
                    QVariantMap entry;
                    entry["text"] = qs(item.text);
                    // Two flags stand for three states: a plain item has both false, an open task
                    // has only "task" set, and a done task has both.
                    entry["task"] = item.checked.has_value();
                    entry["checked"] = item.checked.value_or(false);
                    entry["children"] = converted(item.children);
                    items << entry;
                }
                map["items"] = items;
            } else if constexpr (std::is_same_v<T, MarkdownBlock::Quote>) {
                map["kind"] = "quote";
                map["blocks"] = converted(value.blocks);
            } else if constexpr (std::is_same_v<T, MarkdownBlock::Code>) {
                map["kind"] = "code";
                // A block without a language gives an empty string, so the key is present either
                // way.
                map["language"] = value.language ? qs(*value.language) : QString();
                map["code"] = qs(value.text);
            } else if constexpr (std::is_same_v<T, MarkdownBlock::Table>) {
                map["kind"] = "table";
                map["header"] = strings(value.header);
                QVariantList rows;
                // Each row is stored as one string list, the form that columns reads back.
                for (const auto& row : value.rows)
                    rows << QVariant(strings(row));
                map["rows"] = rows;
            } else {
                map["kind"] = "rule";
            }
        },
        block.value);
    return map;
}

QVariantList converted(const std::vector<MarkdownBlock>& blocks) {
    QVariantList list;
    for (const MarkdownBlock& block : blocks)
        list << converted(block);
    return list;
}

}  // namespace

QVariantList ProseBlocks::blocks(const QString& text) {
    return converted(MarkdownBlocks::parse(text.toStdString()));
}

// With a start of 3, position 0 gives "3." and position 2 gives "5.".
QString ProseBlocks::number(qint64 start, int position) {
    return QString::number(start + position) + QLatin1Char('.');
}

// Rows may differ in length: a header of 2 cells over rows of 3 and 1 gives 3. A map without these
// keys gives 0.
int ProseBlocks::columns(const QVariantMap& table) {
    qsizetype widest = table.value("header").toStringList().size();
    for (const QVariant& row : table.value("rows").toList())
        widest = std::max(widest, row.toStringList().size());
    return int(widest);
}

}  // namespace brimlatch::conversation
