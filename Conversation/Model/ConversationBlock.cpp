/*
 * Reads the identifier from whichever case a block holds; the session start has none of its own
 * and gets a fixed one.
 */
#include "Conversation/Model/ConversationBlock.hpp"

namespace brimlatch {

std::string ConversationBlock::id() const {
    return std::visit(
        [](const auto& block) -> std::string {
            if constexpr (std::is_same_v<std::decay_t<decltype(block)>, SessionStart>) {
                return "start";
            } else {
                return block.id;
            }
        },
        value);
}

}  // namespace brimlatch
