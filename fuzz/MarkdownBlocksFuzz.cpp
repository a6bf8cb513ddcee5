// Feeds arbitrary text to the markdown block reader. It may not crash, and
// every promise about its blocks must hold: nesting stays within the bound,
// headings have levels 1 to 6, and paragraphs are never empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Conversation/Prose/MarkdownBlocks.hpp"

namespace {

using namespace brimlatch;

void check(const std::vector<MarkdownBlock>& blocks, int depth) {
    if (depth > MarkdownBlocks::kMaxDepth)
        std::abort();
    for (const MarkdownBlock& block : blocks) {
        if (const auto* heading = std::get_if<MarkdownBlock::Heading>(&block.value)) {
            if (heading->level < 1 || heading->level > 6)
                std::abort();
        } else if (const auto* paragraph = std::get_if<MarkdownBlock::Paragraph>(&block.value)) {
            if (paragraph->text.empty())
                std::abort();
        } else if (const auto* quote = std::get_if<MarkdownBlock::Quote>(&block.value)) {
            check(quote->blocks, depth + 1);
        } else if (const auto* list = std::get_if<MarkdownBlock::List>(&block.value)) {
            if (list->items.empty())
                std::abort();
            for (const MarkdownListItem& item : list->items)
                check(item.children, depth + 1);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    check(MarkdownBlocks::parse(text), 0);
    return 0;
}
