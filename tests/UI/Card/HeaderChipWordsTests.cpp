// The context and prompt-cache chips' words, tones and tooltips, and the
// capsule both sit in.
#include <gtest/gtest.h>

#include "Core/Session/Session.hpp"
#include "UI/Card/ContextChipModel.hpp"
#include "UI/Card/HeaderChipStyle.hpp"
#include "UI/Card/PromptCacheChipModel.hpp"
#include "UI/Latch/Palette.hpp"
#include "tests/Support/ManualMainActor.hpp"

using namespace brimlatch;
using namespace brimlatch::card;
using latch::Palette;

namespace {

// Checks each row on a closed chip first, then opens the same chip and checks its capsule.
TEST(ContextChip, readingsAdviceAndTones) {
    using Tone = ContextChipModel::Tone;
    struct Case {
        std::int64_t tokens, limit;
        // Empty leaves the point to be derived from the window, 167000 for a 200000 limit. A value
        // replaces it: with 110000, Near starts by 95000, as 0.85 × 110000 = 93500.
        std::optional<std::int64_t> autoCompactAt;
        const char* percent;
        Tone tone;
        const char* message;
        bool onHeader;
    };
    // Percentages round to the nearest whole and stop at 100: 95000 of 200000 is 47.5%, shown as
    // 48%, and 250000 gives 100%. Header display follows the window's own 120000 mark, or 300000
    // for a 1M window, and not the tone, so the last two rows are Near and Over yet stay off the
    // header. A zero limit reads 0% with tone Over and gives no advice.
    const Case cases[] = {
        {100000, 200000, {}, "50%", Tone::Calm, "100k of 200k tokens", false},
        {90000, 200000, {}, "45%", Tone::Calm, "90k of 200k tokens", false},
        {120000, 200000, {}, "60%", Tone::Calm, "compact soon", true},
        {141949, 200000, {}, "71%", Tone::Calm, "compact soon", true},
        {141950, 200000, {}, "71%", Tone::Near, "auto-compact soon", true},
        {150000, 200000, {}, "75%", Tone::Near, "auto-compact soon", true},
        {170000, 200000, {}, "85%", Tone::Over, "auto-compact soon", true},
        {300000, 1000000, {}, "30%", Tone::Calm, "compact soon", true},
        {299999, 1000000, {}, "30%", Tone::Calm, "300k of 1M tokens", false},
        {821950, 1000000, {}, "82%", Tone::Near, "auto-compact soon", true},
        {0, 0, {}, "0%", Tone::Over, "0 of 0 tokens", false},
        {5000, 0, {}, "0%", Tone::Over, "5k of 0 tokens", false},
        {250000, 200000, {}, "100%", Tone::Over, "auto-compact soon", true},
        // The bridge's own auto-compact point.
        {95000, 200000, 110000, "48%", Tone::Near, "auto-compact soon", false},
        {110000, 200000, 110000, "55%", Tone::Over, "auto-compact soon", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tokens) + " of " + std::to_string(c.limit));
        // A new chip for each row, so neither the open state nor a bridge-supplied point carries
        // over to the next.
        ContextChipModel chip;
        chip.setTokens(c.tokens);
        chip.setLimit(c.limit);
        if (c.autoCompactAt) {
            // The explicit qint64 matters because std::int64_t can be a different type of the same
            // width, and QVariant records the exact type.
            chip.setAutoCompactAt(QVariant::fromValue<qint64>(*c.autoCompactAt));
        }
        EXPECT_EQ(chip.percentLabel(), c.percent);
        EXPECT_EQ(chip.tone(), c.tone);
        EXPECT_EQ(chip.message(), c.message);
        EXPECT_EQ(chip.showsOnHeader(), c.onHeader);
        // Has to follow the closed-chip check above, since opening forces the chip onto the header
        // whatever its tokens.
        chip.setOpen(true);
        EXPECT_TRUE(chip.showsOnHeader()) << "an open chip stays";
        // Tone alone is not enough: a zero window is Over but carries no warning, so its capsule
        // stays white at 0.08. The std::string makes this a comparison of text rather than of
        // pointers.
        const bool near = c.tone != Tone::Calm && std::string(c.message) == "auto-compact soon";
        EXPECT_EQ(chip.near(), near);
        EXPECT_EQ(chip.capsuleTint(), near ? Palette::amber() : QColor(Qt::white));
        EXPECT_DOUBLE_EQ(chip.capsuleFill(), near ? 0.13 : 0.08);
    }
}

TEST(ContextChip, percentColoursAndTooltip) {
    // An arbitrary colour that matches no palette entry by design of the test, so Calm is seen to
    // hand back the caller's own text colour.
    const QColor text2(10, 20, 30);
    EXPECT_EQ(ContextChipModel::percentColour(ContextChipModel::Tone::Over, text2), Palette::red());
    EXPECT_EQ(ContextChipModel::percentColour(ContextChipModel::Tone::Near, text2),
              Palette::amber());
    EXPECT_EQ(ContextChipModel::percentColour(ContextChipModel::Tone::Calm, text2), text2);
    EXPECT_EQ(ContextChipModel::help({142000, 200000, {}, {}}), "Context: 142k of 200k");
    EXPECT_EQ(ContextChipModel::help({1500000, 2000000, {}, {}}), "Context: 1.5M of 2M");
    ContextChipModel chip;
    // A value is set first so that the invalid QVariant has something to clear; on a new chip the
    // check could pass without any reset.
    chip.setAutoCompactAt(QVariant::fromValue<qint64>(5));
    chip.setAutoCompactAt(QVariant());
    EXPECT_FALSE(chip.autoCompactAtValue().isValid()) << "undefined: back to the window's";
}

class PromptCacheChipTest : public ::testing::Test {
  protected:
    // The model consults the wall clock as well as the time given to setNow, so the actor's date
    // is pinned before a test builds a chip.
    PromptCacheChipTest() { actor.setWallDate(wall); }

    /// A chip whose cache expires `left` seconds after the wall clock.
    std::unique_ptr<PromptCacheChipModel> chip(double left, double ttl, qint64 tokens = 150000) {
        auto made = std::make_unique<PromptCacheChipModel>();
        // Turns the wanted expiry back into a request time: 30 s left of 300 means the last
        // request was 270 s ago.
        made->setLastRequestAt(wall.unixSeconds() + left - ttl);
        made->setTtl(ttl);
        made->setTokens(tokens);
        // Starts the chip's clock level with the wall clock; tests that need them apart call
        // setNow again.
        made->setNow(wall.unixSeconds());
        return made;
    }

    const Date wall = Date::fromUnixSeconds(1'700'000'000);
    brimlatch::testing::ManualMainActor actor;
};

TEST_F(PromptCacheChipTest, wordsAndColoursByState) {
    using Phase = PromptCacheChipModel::Phase;
    struct Case {
        double left, ttl;
        Phase phase;
        const char* message;
    };
    // Minutes left round up, so 61 s reads 2 min and 0.5 s still reads 1 min. CoolingSoon includes
    // its limit, 120 s for a 300 s lifetime and 600 s for 3600 s, and exactly 0 s left is already
    // Cold.
    const Case cases[] = {
        {30, 300, Phase::CoolingSoon, "Cache expires in 1 min · reply soon to keep it"},
        {61, 300, Phase::CoolingSoon, "Cache expires in 2 min · reply soon to keep it"},
        {0.5, 300, Phase::CoolingSoon, "Cache expires in 1 min · reply soon to keep it"},
        {120, 300, Phase::CoolingSoon, "Cache expires in 2 min · reply soon to keep it"},
        {121, 300, Phase::Warm, "Cache warm · 3 min left"},
        {600, 3600, Phase::CoolingSoon, "Cache expires in 10 min · reply soon to keep it"},
        {601, 3600, Phase::Warm, "Cache warm · 11 min left"},
        {0, 300, Phase::Cold, "Cache expired · next prompt costs more"},
        {-30, 300, Phase::Cold, "Cache expired · next prompt costs more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + " s left of " + std::to_string(c.ttl));
        auto model = chip(c.left, c.ttl);
        EXPECT_EQ(model->phase(), c.phase);
        EXPECT_EQ(model->message(), c.message);
        // Warm and Cold share a symbol, so colour tells them apart: Cold's text takes the grey
        // that Warm uses for its tint.
        switch (c.phase) {
            case Phase::Warm:
                EXPECT_EQ(model->symbol(), "hourglass");
                EXPECT_EQ(model->tint(), QColor(152, 152, 157));
                EXPECT_EQ(model->textColour(), QColor(196, 196, 198));
                EXPECT_EQ(model->capsuleTint(), QColor(Qt::white));
                EXPECT_DOUBLE_EQ(model->capsuleFill(), 0.07);
                break;
            case Phase::CoolingSoon:
                EXPECT_EQ(model->symbol(), "hourglass.bottomhalf.filled");
                EXPECT_EQ(model->tint(), Palette::amber());
                EXPECT_EQ(model->textColour(), Palette::amber());
                EXPECT_EQ(model->capsuleTint(), Palette::amber());
                EXPECT_DOUBLE_EQ(model->capsuleFill(), 0.13);
                break;
            case Phase::Cold:
                EXPECT_EQ(model->symbol(), "hourglass");
                EXPECT_EQ(model->tint(), QColor(95, 95, 102));
                EXPECT_EQ(model->textColour(), QColor(152, 152, 157));
                break;
        }
    }
}

TEST_F(PromptCacheChipTest, tooltips) {
    EXPECT_EQ(chip(400, 3600, 150000)->help(),
              "Claude keeps this conversation in its prompt cache for an hour after its last "
              "step. Reply before it expires and the next turn reads its 150k tokens from the "
              "cache, at a tenth of the cost.");
    // One second short of 3600 already gives the five-minute wording, so the hour text needs the
    // full lifetime.
    EXPECT_NE(chip(400, 3599)->help().indexOf("for five minutes after"), -1);
    EXPECT_NE(chip(100, 300)->help().indexOf("for five minutes after"), -1);
    EXPECT_EQ(chip(-30, 300, 150000)->help(),
              "The prompt cache expired under a minute ago. The next prompt processes all 150k "
              "tokens again and caches them again.");
    // 11110 s ago is 3 h 5 min 10 s, and the leftover seconds are dropped: elapsed time rounds
    // down, whereas time left rounds up. Counts under a thousand are written without the k.
    EXPECT_EQ(chip(-3 * 3600 - 5 * 60 - 10, 300, 999)->help(),
              "The prompt cache expired 3 h 5 min ago. The next prompt processes all 999 tokens "
              "again and caches them again.");
}

TEST_F(PromptCacheChipTest, aClockBehindTheWallClockDoesNotWarmAnExpiredCache) {
    auto model = chip(-30, 300);
    // By this clock alone the cache would have 3570 s left and look warm. Cold shows that the
    // later wall clock decides.
    model->setNow(wall.unixSeconds() - 3600);
    EXPECT_EQ(model->phase(), PromptCacheChipModel::Phase::Cold);
    // A clock ahead of the wall clock is taken as it is.
    auto ahead = chip(200, 300);
    // 200 s left by the wall clock would be Warm; 100 s further on only 100 s remain, inside the
    // 120 s limit.
    ahead->setNow(wall.unixSeconds() + 100);
    EXPECT_EQ(ahead->phase(), PromptCacheChipModel::Phase::CoolingSoon);
}

TEST_F(PromptCacheChipTest, theHeaderShowsTheClosedChipOnlyWhileCoolingSoon) {
    struct Case {
        const char* name;
        SessionStatus status;
        double left;
        bool shows;
    };
    // The working and ended rows keep the same 60 s as the rows that show, so status alone hides
    // the chip.
    const Case cases[] = {
        {"idle, cooling", SessionStatus::idle(), 60, true},
        {"done, cooling", SessionStatus::done(), 60, true},
        {"idle, warm", SessionStatus::idle(), 250, false},
        {"idle, cold", SessionStatus::idle(), -5, false},
        {"working", SessionStatus::working(), 60, false},
        {"ended", SessionStatus::ended(), 60, false},
    };
    for (const Case& c : cases) {
        Session session;
        session.status = c.status;
        // A single token suffices: a cooling cache appears on the header without any minimum size.
        session.promptCache = PromptCache{wall.adding(c.left - 300), 300, 1};
        EXPECT_EQ(PromptCacheChipModel::shows(session, wall), c.shows) << c.name;
    }
    Session bare;
    bare.status = SessionStatus::idle();
    EXPECT_FALSE(PromptCacheChipModel::shows(bare, wall)) << "no cache";
}

TEST(HeaderChipStyle, capsules) {
    // Unusual channel values and a partial alpha, so a match can only mean that raised2 was passed
    // through unchanged.
    const QColor raised2(1, 2, 3, 40);
    const QColor amber = Palette::amber();
    EXPECT_EQ(HeaderChipStyle::capsuleRadius(true), 6);
    EXPECT_EQ(HeaderChipStyle::capsuleRadius(false), 11);
    // Open: a white tint lies on raised2, any other tint at its fill.
    EXPECT_EQ(HeaderChipStyle::capsuleFill(true, Qt::white, 0.08, false, raised2), raised2);
    QColor tinted = amber;
    tinted.setAlphaF(0.13f);
    // The bare flag is set here too, yet the tint stays: being bare removes the background of a
    // closed chip only.
    EXPECT_EQ(HeaderChipStyle::capsuleFill(true, amber, 0.13, true, raised2), tinted);
    // Closed: a bare chip has no background, any other raised2.
    EXPECT_EQ(HeaderChipStyle::capsuleFill(false, amber, 0.13, true, raised2).alpha(), 0);
    EXPECT_EQ(HeaderChipStyle::capsuleFill(false, amber, 0.13, false, raised2), raised2);
    EXPECT_TRUE(HeaderChipStyle::capsuleBordered(false));
    EXPECT_FALSE(HeaderChipStyle::capsuleBordered(true));
}

}  // namespace
