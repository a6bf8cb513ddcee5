// The text field's keyboard rules over panels and fields of the test's own,
// with the real attention coordinator keeping one text entry alive.
#include "UI/TextEntry/NotchTextFieldFocus.hpp"

#include <gtest/gtest.h>

#include "UI/Attention/AttentionTextEntryRegistry.hpp"
#include "tests/UI/Attention/AttentionWorld.hpp"

using namespace brimlatch;
using namespace brimlatch::latch;

namespace {

// Drives NotchTextFieldFocus without a window: Panel and Field are plain records of flags that the
// focus code reads and sets. Hosted joins one field to one focus object and keeps what its
// callbacks report. The fixture installs a registry that counts entries and passes them on to the
// attention coordinator, so a test can check the panel, the host and the coordinator together. A
// typical test takes the keyboard, sets the typed text, ends the entry by one route such as a lost
// key, and then looks at all three.
class Panel : public TextEntryPanel {
  public:
    bool isVisible() const override { return visible; }
    bool isKey() const override { return key; }
    void setAllowsKeyForTextEntry(bool allows) override { forTextEntry = allows; }
    bool allowsKeyForTextEntry() const override { return forTextEntry; }
    bool allowsKeyForConversation() const override { return forConversation; }
    // Counts its calls because the flag alone cannot tell a second call from the first.
    void makeKeyAndOrderFront() override {
        key = true;
        ++madeKey;
    }
    // Drops the flag without emitting, so a panel told to give up the key is not mistaken for one
    // the user left; loseKey() plays that part.
    void resignKey() override { key = false; }
    /// The user clicked another application.
    void loseKey() {
        // The flag falls before the signal goes out, so observers already find the panel without
        // the key.
        key = false;
        didResignKey_.emit();
    }

    bool visible = true;
    bool key = false;
    bool forTextEntry = false;
    bool forConversation = false;
    int madeKey = 0;
};

class Field : public TextEntryField {
  public:
    TextEntryPanel* panel() const override { return in; }
    std::string text() const override { return typed; }
    void focusAtEnd() override { focused = true; }
    bool hasFocus() const override { return focused; }
    void clearFocus() override { focused = false; }

    Panel* in = nullptr;
    std::string typed;
    bool focused = false;
};

/// A field with its host: the binding's value and what ran.
struct Hosted {
    Field field;
    // Declared after the field it is built on, and therefore destroyed before it.
    NotchTextFieldFocus focus{field};
    std::string binding;
    int submitted = 0;
    int ended = 0;

    Hosted(Panel& panel, bool multiline = false, bool allows = true) {
        field.in = &panel;
        // The callbacks capture this, so a Hosted has to stay where it was built; a copy would
        // still report into the first object.
        focus.update({[this](const std::string& t) { binding = t; }, [this] { ++submitted; },
                      [this] { ++ended; }, multiline},
                     allows);
    }
};

class NotchTextFieldFocusTest : public ::testing::Test {
  protected:
    // The members are complete when this body runs, so the registry can be installed by address.
    NotchTextFieldFocusTest() { TextEntryRegistry::install(&registry); }
    // The registry and the last pressed panel are set through static functions and would outlast
    // the test. They are cleared here, before the members they may point to are destroyed.
    ~NotchTextFieldFocusTest() override {
        TextEntryRegistry::install(nullptr);
        TextEntryPanel::notePressed(nullptr);
    }

    /// The attention coordinator as the registry, as start-up installs it,
    /// counting the entries begun.
    struct Registry : AttentionTextEntryRegistry {
        using AttentionTextEntryRegistry::AttentionTextEntryRegistry;
        void textEntryBegan(const void* panel, std::function<void()> letGo) override {
            ++began;
            AttentionTextEntryRegistry::textEntryBegan(panel, std::move(letGo));
        }
        int began = 0;
    };

    brimlatch::testing::ManualMainActor actor;
    brimlatch::testing::AttentionWorld world;
    // Has to follow world, whose coordinator it is built from.
    Registry registry{*world.coordinator};
    Panel a;
    Panel b;
};

TEST_F(NotchTextFieldFocusTest,
       aFieldJoiningAPanelLeavesTheKeyboardWithTheVisiblePanelPressedLast) {
    TextEntryPanel::notePressed(&b);
    Hosted field(a);
    // True stands for a field that joins on its own, false for a click into it. Panel b is visible
    // and was pressed last, so the join gives way.
    field.focus.takeFocus(true);
    EXPECT_FALSE(field.focus.isHolding());
    EXPECT_FALSE(a.key);
    EXPECT_EQ(registry.began, 0);

    // A click into it takes the keyboard.
    field.focus.takeFocus(false);
    EXPECT_TRUE(field.focus.isHolding());
    EXPECT_TRUE(a.key);
    EXPECT_TRUE(a.forTextEntry);
    EXPECT_TRUE(field.field.focused);
    EXPECT_EQ(world.coordinator->textEntryPanel(), static_cast<const void*>(&a));
}

TEST_F(NotchTextFieldFocusTest, aFieldJoinsWhenTheLastPressedPanelIsItsOwnHiddenOrGone) {
    struct Case {
        const char* name;
        Panel* pressed;
        bool otherVisible;
    };
    // Each row removes one reason to give way: no panel was pressed, the pressed one is the
    // field's own, or it is hidden.
    const Case cases[] = {
        {"nothing pressed", nullptr, true},
        {"its own panel", &a, true},
        {"the other one hidden", &b, false},
    };
    for (const auto& c : cases) {
        TextEntryPanel::notePressed(c.pressed);
        b.visible = c.otherVisible;
        Hosted field(a);
        field.focus.takeFocus(true);
        EXPECT_TRUE(field.focus.isHolding()) << c.name;
        field.focus.releaseFocus();
    }
    {
        // The block ends the panel's life while it is the last one pressed; the record must then
        // be null, not a dangling pointer.
        Panel gone;
        TextEntryPanel::notePressed(&gone);
    }
    EXPECT_EQ(TextEntryPanel::lastPressed(), nullptr);
}

TEST_F(NotchTextFieldFocusTest, clickingAFieldThatHoldsTheKeyboardChangesNothing) {
    Hosted field(a);
    field.focus.takeFocus(false);
    field.focus.takeFocus(false);
    // The second click must leave each of these counts at 1.
    EXPECT_EQ(registry.began, 1);
    EXPECT_EQ(a.madeKey, 1);
    EXPECT_EQ(a.didResignKey().connectionCount(), 1u) << "one observer";
}

TEST_F(NotchTextFieldFocusTest, clickingAnotherApplicationSavesEndsEditingAndLetsThePanelGo) {
    Hosted field(a);
    field.focus.takeFocus(false);
    // Set without any notice to the focus object, so the binding can only get it by the text being
    // read when editing ends.
    field.field.typed = "half a thought";
    a.loseKey();
    EXPECT_EQ(field.binding, "half a thought");
    EXPECT_EQ(field.ended, 1);
    EXPECT_FALSE(field.focus.isHolding());
    EXPECT_FALSE(a.forTextEntry);
    EXPECT_FALSE(world.coordinator->textEntryPanel());
}

TEST_F(NotchTextFieldFocusTest, aSecondFieldSavesTheFirstAndKeepsThePanelKey) {
    Hosted first(a);
    Hosted second(a);
    first.focus.takeFocus(false);
    first.field.typed = "first";
    // Nobody calls the first field here; taking the keyboard for the second is what ends it.
    second.focus.takeFocus(false);
    EXPECT_EQ(first.binding, "first");
    EXPECT_EQ(first.ended, 1);
    EXPECT_FALSE(first.focus.isHolding());
    EXPECT_TRUE(second.focus.isHolding());
    EXPECT_TRUE(a.key) << "the panel stays key for the second field";
    EXPECT_TRUE(a.forTextEntry);
    EXPECT_TRUE(second.field.focused);
}

TEST_F(NotchTextFieldFocusTest, theCoordinatorEndsTextEntryWhenThePanelCloses) {
    Hosted field(a);
    field.focus.takeFocus(false);
    field.field.typed = "note";
    // Unlike a lost key, this starts at the coordinator while the panel is still key, so the panel
    // has to be made to resign.
    world.coordinator->endTextEntry(static_cast<const void*>(&a), "panel closed");
    EXPECT_EQ(field.binding, "note");
    EXPECT_EQ(field.ended, 1);
    EXPECT_FALSE(a.key) << "no conversation keeps it key";
}

TEST_F(NotchTextFieldFocusTest, aConversationKeepsThePanelKeyAfterTypingEnds) {
    a.forConversation = true;
    Hosted field(a);
    field.focus.takeFocus(false);
    // Escape ends the typing, but only the text entry permission is withdrawn; the conversation
    // still needs the key.
    EXPECT_EQ(field.focus.keyPressed(NotchTextFieldFocus::Key::escape, false),
              NotchTextFieldFocus::KeyOutcome::letGo);
    EXPECT_TRUE(a.key);
    EXPECT_FALSE(a.forTextEntry);
}

TEST_F(NotchTextFieldFocusTest, removingAFieldGivesTheKeyBackWithoutEndingEditing) {
    auto field = std::make_unique<Hosted>(a);
    field->focus.takeFocus(false);
    field->field.typed = "unsaved";
    int ended = 0;
    // The counter inside Hosted dies with it, so the callbacks are swapped for ones that report to
    // a local.
    field->focus.update({[](const std::string&) {}, {}, [&] { ++ended; }, false}, true);
    field.reset();
    EXPECT_FALSE(a.key);
    EXPECT_FALSE(a.forTextEntry);
    EXPECT_EQ(ended, 0);
    EXPECT_FALSE(world.coordinator->textEntryPanel());
    a.loseKey();  // no observer is left behind
}

TEST_F(NotchTextFieldFocusTest, withoutTextEntryAFieldNeverTakesTheKeyboard) {
    Hosted field(a, false, false);
    field.focus.takeFocus(true);
    field.focus.takeFocus(false);
    EXPECT_FALSE(field.focus.isHolding());

    Hosted holding(b);
    holding.focus.takeFocus(false);
    // Permission is asked for when the keyboard is taken, not while it is held.
    holding.focus.update({}, false);
    EXPECT_TRUE(holding.focus.isHolding()) << "switching it off keeps the current typing";
}

TEST_F(NotchTextFieldFocusTest, withoutARegistryTheFieldStillTakesAndReleasesTheKeyboard) {
    TextEntryRegistry::install(nullptr);
    Hosted field(a);
    field.focus.takeFocus(false);
    EXPECT_TRUE(a.key);
    field.focus.letGo();
    EXPECT_FALSE(a.key);
    EXPECT_EQ(field.ended, 1);
}

TEST_F(NotchTextFieldFocusTest, returnSubmitsAndKeepsTheKeyboardShiftReturnBreaksAMultiLineField) {
    using Key = NotchTextFieldFocus::Key;
    using Outcome = NotchTextFieldFocus::KeyOutcome;
    struct Case {
        bool multiline, shift;
        Outcome outcome;
        int submitted;
    };
    // Shift matters only in a multi-line field, so just the last row breaks the line.
    const Case cases[] = {{false, false, Outcome::submitted, 1},
                          {false, true, Outcome::submitted, 1},
                          {true, false, Outcome::submitted, 1},
                          {true, true, Outcome::lineBreak, 0}};
    for (const auto& c : cases) {
        Hosted field(a, c.multiline);
        field.focus.takeFocus(false);
        field.field.typed = "go";
        EXPECT_EQ(field.focus.keyPressed(Key::returnKey, c.shift), c.outcome);
        EXPECT_EQ(field.submitted, c.submitted);
        // Submitting also saves the text; a line break leaves the binding empty.
        EXPECT_EQ(field.binding, c.submitted ? "go" : "");
        EXPECT_TRUE(field.focus.isHolding());
        EXPECT_EQ(field.focus.keyPressed(Key::other, false), Outcome::notHandled);
        field.focus.releaseFocus();
    }
}

TEST(NotchTextFieldSizing, anEmptyFieldIsOneLineAndGrowsToSixAtMost) {
    // The negative second value adds to the height: 11.6 + 2.9 + 0 = 14.5.
    const double line = NotchTextFieldSizing::lineHeight(11.6, -2.9, 0);
    EXPECT_DOUBLE_EQ(line, 14.5);
    EXPECT_EQ(NotchTextFieldSizing::height(line, 14.5), 15) << "one line";
    EXPECT_EQ(NotchTextFieldSizing::height(line, 0), 15);
    EXPECT_EQ(NotchTextFieldSizing::height(line, 44), 44);
    // The limit counts lines already rounded to 15, so it is 6 * 15 = 90 and not 6 * 14.5 = 87.
    EXPECT_EQ(NotchTextFieldSizing::height(line, 600), 90) << "six lines";
    // 12 + 3 + 0 gives 15.
    EXPECT_EQ(NotchTextFieldSizing::fallbackLineHeight,
              NotchTextFieldSizing::lineHeight(12, -3, 0));
}

}  // namespace
