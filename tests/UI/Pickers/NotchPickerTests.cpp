// The list picker, its popup's measuring and hover rules, the grid's height
// and the pill's look.
#include "UI/Pickers/NotchPicker.hpp"

#include <gtest/gtest.h>

#include "UI/Pickers/CompanionGridPopup.hpp"
#include "UI/Pickers/NotchPickerControlLook.hpp"
#include "UI/Pickers/NotchPickerPopupLayout.hpp"
#include "tests/Support/ManualMainActor.hpp"

using namespace brimlatch;
using namespace brimlatch::latch;
using brimlatch::testing::ManualMainActor;

namespace {

class NotchPickerTest : public ::testing::Test {
  protected:
    // The getter and setter capture the fixture, so the picker reads and writes the member
    // selection directly. A test can change selection behind the picker's back, and the picker
    // must not be used after the fixture is gone.
    NotchPicker<std::string> account() {
        return {"account",
                "Account",
                {{"claude", "Claude"}, {"codex", "Codex"}, {"both", "Both"}},
                {[this] { return selection; }, [this](const std::string& v) { selection = v; }}};
    }
    // Call this only while a list is open: the payload is dereferenced unchecked, and std::get
    // throws if it holds another alternative.
    const std::vector<NotchPickerState::Row>& openRows() {
        return std::get<NotchPickerState::list>(*pickers.payload()).rows;
    }

    ManualMainActor actor;
    NotchPickerState pickers;
    std::string selection = "codex";
};

TEST_F(NotchPickerTest, thePillShowsTheSelectedTitleAndTheRowsCheckIt) {
    const auto picker = account();
    EXPECT_EQ(picker.currentTitle(), "Codex");
    picker.press(pickers);
    ASSERT_EQ(pickers.openID(), "account");
    const auto& rows = openRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id, "claude");
    EXPECT_EQ(rows[0].title, "Claude");
    EXPECT_FALSE(rows[0].isSelected);
    EXPECT_TRUE(rows[1].isSelected);
    // The row writes through the picker's setter, and currentTitle() reads the getter again, so
    // the same const picker then reports "Both".
    rows[2].choose();
    EXPECT_EQ(selection, "both");
    EXPECT_EQ(picker.currentTitle(), "Both");
}

TEST_F(NotchPickerTest, aSelectionMatchingNoOptionShowsADashAndNoCheckMark) {
    selection = "gemini";
    const auto picker = account();
    EXPECT_EQ(picker.currentTitle(), "-");
    picker.press(pickers);
    for (const auto& row : openRows()) {
        EXPECT_FALSE(row.isSelected) << row.id;
    }
}

TEST_F(NotchPickerTest, pressingTheOpenPickersPillClosesIt) {
    const auto picker = account();
    picker.press(pickers);
    EXPECT_EQ(pickers.openID(), "account");
    picker.press(pickers);
    EXPECT_FALSE(pickers.openID());
    EXPECT_FALSE(pickers.payload());
}

TEST_F(NotchPickerTest, theRowsAreThoseOfTheMomentThePillWasPressed) {
    const auto picker = account();
    picker.press(pickers);
    // The rows were built at the press, while selection was "codex", so row 1 stays checked
    // although the getter would now answer "claude".
    selection = "claude";
    EXPECT_TRUE(openRows()[1].isSelected) << "an open popup keeps its selection";
}

TEST(NotchPickerValues, aValueIsIdentifiedByItsText) {
    int chosen = 0;
    // The getter is fixed at 2 and the setter writes to a separate variable, so chosen can become
    // -1 only through the row's own value.
    NotchPicker<int> speed{"speed",
                           "Speed",
                           {{-1, "Slower"}, {2, "Faster"}},
                           {[] { return 2; }, [&](const int& v) { chosen = v; }}};
    const auto rows = speed.rows();
    EXPECT_EQ(rows[0].id, "-1");
    EXPECT_EQ(rows[1].id, "2");
    rows[0].choose();
    EXPECT_EQ(chosen, -1);
}

TEST(NotchPickerPopupLayout, aListWithinHalfAPointOfItsMaximumDoesNotScroll) {
    struct Case {
        double measured;
        bool scrolls;
        double height;
    };
    // The tolerance is inclusive: 200.5 is still shown whole at its own height, while 200.51
    // scrolls and is cut to 200, not to 200.5.
    const Case cases[] = {
        {100, false, 100}, {200.5, false, 200.5}, {200.51, true, 200}, {300, true, 200}};
    for (const auto& c : cases) {
        // Each case needs a new layout, because a layout that has begun to scroll does not take a
        // later, smaller measurement at face value.
        NotchPickerPopupLayout layout(200);
        layout.measured(120, c.measured);
        EXPECT_EQ(layout.scrolls(), c.scrolls) << c.measured;
        EXPECT_EQ(layout.height(), c.height) << c.measured;
    }
}

TEST(NotchPickerPopupLayout, onceScrollingItIgnoresTheScrollViewsOwnMeasurements) {
    NotchPickerPopupLayout layout(200);
    layout.measured(120, 100);
    layout.measured(130, 260);  // a row more than fits
    ASSERT_TRUE(layout.scrolls());
    // Taken as the list's own height, 200 would fit and end the scrolling. The full 260 would then
    // be measured again and restart it, so the natural height must stay 260.
    layout.measured(130, 200);  // the scroll view, exactly the maximum
    EXPECT_TRUE(layout.scrolls()) << "it would flip back and forth otherwise";
    EXPECT_EQ(layout.naturalHeight(), 260);
    EXPECT_EQ(layout.naturalWidth(), 130);
}

TEST(NotchPickerPopupLayout, aLateExitOfThePreviousRowKeepsTheNewHighlight) {
    NotchPickerPopupLayout layout(200);
    layout.pointerEntered("a");
    layout.pointerEntered("b");
    // The exit arrives after "b" was entered. An exit clears the highlight only when it names the
    // row that is highlighted now.
    layout.pointerExited("a");
    EXPECT_EQ(layout.hoveredID(), "b");
    layout.pointerExited("b");
    EXPECT_FALSE(layout.hoveredID());
}

TEST(CompanionGridPopup, heightsByCountAndColumns) {
    struct Case {
        int count, columns;
        double height;
    };
    // 56 per row, 2 between rows, 10 of padding.
    const Case cases[] = {{0, 3, 66}, {3, 3, 66},  {4, 3, 124}, {7, 3, 182},
                          {7, 7, 66}, {8, 7, 124}, {1, 0, 66},  {-4, 3, 66}};
    // Rows are rounded up: 7 tiles in 3 columns make 3 rows, 3 × 56 + 2 × 2 + 10 = 182. A count of
    // zero or below still gets the height of one row, 56 + 10 = 66, and zero columns must not lead
    // to a division by zero.
    for (const auto& c : cases) {
        EXPECT_EQ(CompanionGridPopup::height(c.count, c.columns), c.height)
            << c.count << " in " << c.columns;
    }
}

TEST(NotchPickerControlLook, fillAndInkByState) {
    using Look = NotchPickerControlLook::Fill;
    using Ink = NotchPickerControlLook::ValueInk;
    struct Case {
        bool open, hovering;
        Look fill;
        Ink ink;
    };
    // Open wins over hovering for the fill, so an open pill looks the same with or without the
    // pointer. The ink needs just one of the two to become text1.
    const Case cases[] = {{false, false, Look::clear, Ink::text2},
                          {false, true, Look::raised, Ink::text1},
                          {true, false, Look::raised2, Ink::text1},
                          {true, true, Look::raised2, Ink::text1}};
    for (const auto& c : cases) {
        EXPECT_EQ(NotchPickerControlLook::fill(c.open, c.hovering), c.fill);
        EXPECT_EQ(NotchPickerControlLook::valueInk(c.open, c.hovering), c.ink);
    }
    EXPECT_EQ(NotchPickerControlLook::accessibilityLabel("Account", "Both"), "Account: Both");
}

}  // namespace
