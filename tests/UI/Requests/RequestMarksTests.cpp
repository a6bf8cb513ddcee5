// The receipt chip's symbol and colour and which pager dot is filled.
#include "UI/Requests/RequestMarks.hpp"

#include <gtest/gtest.h>

#include "UI/Latch/Palette.hpp"

using namespace brimlatch;
using namespace brimlatch::requests;

TEST(RequestMarks, receiptSymbols) {
    // A made-up colour: getting it back for Denied shows that the argument itself is returned,
    // while Allowed must answer the palette's green whatever is handed in.
    const QColor text2(1, 2, 3);
    using Kind = RequestMarks::Kind;
    EXPECT_EQ(RequestMarks::kindOf(AnswerReceipt::Kind::allowed), Kind::Allowed);
    EXPECT_EQ(RequestMarks::kindOf(AnswerReceipt::Kind::denied), Kind::Denied);
    EXPECT_EQ(RequestMarks::receiptSymbol(Kind::Allowed), "checkmark");
    EXPECT_EQ(RequestMarks::receiptSymbol(Kind::Denied), "xmark");
    EXPECT_EQ(RequestMarks::receiptSymbolColour(Kind::Allowed, text2), latch::Palette::green());
    EXPECT_EQ(RequestMarks::receiptSymbolColour(Kind::Denied, text2), text2);
}

TEST(RequestMarks, pips) {
    struct Case {
        int index, count;
        std::vector<bool> filled;
    };
    // The index counts from 0, so 2 of 3 fills the last dot. An index out of range, 3 of 3 or -1
    // of 2, keeps the dots but fills none, and a count of zero or below has no dots.
    const Case cases[] = {
        {0, 0, {}},
        {2, 0, {}},
        {0, -3, {}},
        {0, 3, {true, false, false}},
        {2, 3, {false, false, true}},
        {3, 3, {false, false, false}},
        {-1, 2, {false, false}},
    };
    for (const Case& c : cases) {
        std::vector<bool> filled;
        for (int dot = 0; dot < RequestMarks::pipCount(c.count); ++dot) {
            filled.push_back(RequestMarks::pipFilled(dot, c.index, c.count));
        }
        EXPECT_EQ(filled, c.filled) << c.index << " of " << c.count;
    }
}
