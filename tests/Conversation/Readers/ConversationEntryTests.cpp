/*
 * Checks that entry IDs sort by byte offset first and by index second, so an entry at `lastIndex`
 * follows the others of its line, and that the text form joins both numbers with a hyphen.
 */
#include "Conversation/Readers/ConversationEntry.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace brimlatch::testing {
namespace {

using ID = ConversationEntry::ID;

TEST(ConversationEntryID, OrdersByOffsetThenIndex) {
    std::vector<ID> ids{{11, 0}, {10, ID::lastIndex}, {10, 7}, {UINT64_MAX, 0}, {10, 5}};
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids,
              (std::vector<ID>{{10, 5}, {10, 7}, {10, ID::lastIndex}, {11, 0}, {UINT64_MAX, 0}}));
    EXPECT_EQ((ID{5120, 2}).text(), "5120-2");
    EXPECT_EQ((ID{0, ID::lastIndex}).text(), "0-9223372036854775807");
}

}  // namespace
}  // namespace brimlatch::testing
