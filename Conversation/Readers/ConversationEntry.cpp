/*
 * Turns an entry ID into unpadded decimal text, which therefore need not sort as the IDs
 * themselves do.
 */
#include "Conversation/Readers/ConversationEntry.hpp"

namespace brimlatch {

std::string ConversationEntry::ID::text() const {
    return std::to_string(offset) + "-" + std::to_string(index);
}

}  // namespace brimlatch
