// The card's menu, hover buttons and actions over a real store and real
// hiding rules in a temporary support folder: what each offers, what each
// writes, and the prompt seed's cut by user-perceived characters.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <sstream>

#include "Conversation/Model/ConversationCenter.hpp"
#include "Core/Text/Graphemes.hpp"
#include "Core/Text/Unicode.hpp"
#include "UI/Card/CardActionsModel.hpp"
#include "UI/Latch/PanelPresence.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/UI/Card/CardPartsFixture.hpp"

using namespace brimlatch;
using namespace brimlatch::card;

namespace {

// An entry without a label comes out as an empty string, which is how separators appear in the
// expected lists.
std::vector<std::string> labels(const QVariantList& menu) {
    std::vector<std::string> out;
    for (const auto& item : menu) {
        out.push_back(item.toMap().value("label").toString().toStdString());
    }
    return out;
}

std::string repeated(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

class CardActionsModelTest : public brimlatch::testing::CardPartsFixture {
  protected:
    CardActionsModelTest() {
        // Jumps are recorded instead of carried out. A test that needs to look at the state during
        // a jump assigns its own hook over this one.
        CardServices::jump() = [this](const Session& s) { jumps.push_back(s.id); };
    }

    // Each call builds a fresh model that knows only the id, so two calls for the same session
    // share nothing but the store and the services.
    std::unique_ptr<CardActionsModel> follow(const std::string& id) {
        auto model = std::make_unique<CardActionsModel>();
        model->setSessionID(QString::fromStdString(id));
        return model;
    }

    // This reads what is on disk, not the rules in memory, so tests move the virtual clock on
    // before calling it. A missing or empty file makes parse throw, which fails the test.
    nlohmann::json savedRules() const {
        std::ifstream in(folder / "silence-rules.json");
        std::stringstream text;
        text << in.rdbuf();
        return nlohmann::json::parse(text.str());
    }

    /// The saved rule of `field` that is not a preset.
    std::optional<nlohmann::json> savedRule(const std::string& field) const {
        const auto saved = savedRules();
        // Both a bare array and an object with a "rules" array are accepted. The conditional
        // yields a temporary copy, which the const reference keeps alive for the loop.
        const auto& rules =
            saved.is_array() ? saved : saved.value("rules", nlohmann::json::array());
        for (const auto& rule : rules) {
            // Preset rules are skipped so that one on the same field is not mistaken for the rule
            // the test wrote; the first remaining match wins.
            if (rule.value("field", "") == field && !rule.contains("presetName")) {
                return rule;
            }
        }
        return std::nullopt;
    }

    std::vector<std::string> jumps;
};

TEST_F(CardActionsModelTest, thePromptSeedIsTheFirstNonEmptyLineCutTo60Characters) {
    const std::string line56(56, 'a');
    const std::string line78 = std::string(60, 'b') + std::string(18, 'c');
    struct Case {
        const char* name;
        std::optional<std::string> prompt;
        std::optional<std::string> seed;
    };
    // Empty lines are skipped, but a first line of only blanks ends the search with no seed, even
    // though text follows. In the last case the 60 b's stay and the 18 c's are cut.
    const Case cases[] = {
        {"no prompt", std::nullopt, std::nullopt},
        {"empty", "", std::nullopt},
        {"first line only spaces", "   \t \nlater text", std::nullopt},
        {"two empty lines first", "\n\nthird line\nfourth", "third line"},
        {"trimmed of spaces and tabs", " \t fix it \t", "fix it"},
        {"56 characters", line56 + "\nmore", line56},
        {"78 characters", line78, std::string(60, 'b')},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CardActionsModel::promptSeed(c.prompt), c.seed) << c.name;
    }
    // The shown form is shorter than the stored seed: 32 characters pass unchanged, while 56
    // become the first 32 and an ellipsis.
    EXPECT_EQ(CardActionsModel::shownSeed(std::string(32, 'x')), std::string(32, 'x'));
    EXPECT_EQ(CardActionsModel::shownSeed(line56), std::string(32, 'a') + "…");
}

TEST_F(CardActionsModelTest, aHugeOneLinePromptGivesItsSeedWithoutDelay) {
    // One line of 1,048,576 characters, of which 60 are wanted. The limit below is real time, not
    // the virtual clock, and is there to catch work that grows badly with the length of the
    // prompt.
    const std::string huge(1 << 20, 'z');
    const auto started = std::chrono::steady_clock::now();
    const auto seed = CardActionsModel::promptSeed(huge);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(seed, std::string(60, 'z'));
    EXPECT_LT(took, std::chrono::milliseconds(500));
}

TEST_F(CardActionsModelTest, theMenuOffersWhatEachSessionAllows) {
    const std::string home = this->home.path().string();
    add(session("claude:work", SessionStatus::working(), home + "/code/api"));
    add(session("herdr:pane", SessionStatus::working(), home + "/code/api"));
    add(session("claude:done", SessionStatus::working(), home + "/code/api"));
    finish("claude:done");
    add(session("claude:failed", SessionStatus::working(), home + "/code/api"));
    send(CardEvent::failureReported(failure("t1"), CardState::FailureSource::agent, true),
         "claude:failed");

    // These entries end every menu in this test: a separator, the session, its own folder by last
    // name, and the parent folder with the home directory written as "~". All sessions share one
    // directory, so only the head of the list differs.
    const std::vector<std::string> hides{"", "Hide this session", "Hide all in “api”",
                                         "Hide all under “~/code”"};
    auto with = [&](std::vector<std::string> head) {
        head.insert(head.end(), hides.begin(), hides.end());
        return head;
    };
    EXPECT_EQ(labels(follow("claude:work")->menu()),
              with({"Open Conversation", "Jump to the terminal"}));
    // The herdr session differs from claude:work only in its id, and that alone drops Open
    // Conversation.
    EXPECT_EQ(labels(follow("herdr:pane")->menu()), with({"Jump to the terminal"}));
    EXPECT_EQ(labels(follow("claude:done")->menu()),
              with({"Open Conversation", "Jump to the terminal", "Mark Read"}));
    EXPECT_EQ(labels(follow("claude:failed")->menu()),
              with({"Open Conversation", "Jump to the terminal", "Mark Read"}));

    // The finish is marked through the menu action and the failure directly in the store. Either
    // way Mark Read has to be gone from the next menu, since there is nothing left to mark.
    follow("claude:done")->run("markRead", "", nullptr);
    store->markFailureRead("claude:failed", "test");
    EXPECT_EQ(labels(follow("claude:done")->menu()),
              with({"Open Conversation", "Jump to the terminal"}));
    EXPECT_EQ(labels(follow("claude:failed")->menu()),
              with({"Open Conversation", "Jump to the terminal"}));
}

TEST_F(CardActionsModelTest, aHiddenSessionOffersOnlyUnhide) {
    add(session("claude:h", SessionStatus::idle(), "/w/api"));
    const auto model = follow("claude:h");
    EXPECT_FALSE(model->isSilenced());
    // The same model is kept through hiding and unhiding, so its answers have to follow the
    // store's rules and not a value read when it was made.
    model->hide();
    EXPECT_TRUE(store->silence().isSilenced(stored("claude:h")));
    EXPECT_TRUE(model->isSilenced()) << "the hover button follows the rules";
    EXPECT_EQ(
        labels(model->menu()),
        (std::vector<std::string>{"Open Conversation", "Jump to the terminal", "", "Unhide"}));
    model->run("unhide", "", nullptr);
    EXPECT_FALSE(store->silence().isSilenced(stored("claude:h")));
    EXPECT_FALSE(model->isSilenced());
}

TEST_F(CardActionsModelTest, hidingTheFolderWritesAHomeRelativePrefixRule) {
    const std::string cwd = home.path().string() + "/code/api";
    add(session("claude:f", SessionStatus::idle(), cwd));
    // A neighbour under the same parent: a rule written for ~/code instead of ~/code/api would
    // hide it too.
    add(session("claude:sibling", SessionStatus::idle(), home.path().string() + "/code/web"));
    const auto model = follow("claude:f");
    const QVariantList menu = model->menu();
    // Index 4 follows from the menu order: conversation 0, jump 1, separator 2, this session 3,
    // folder 4. The assertion below stops the test if an added entry shifts it.
    const QVariantMap folderItem = menu[4].toMap();
    ASSERT_EQ(folderItem.value("action"), "hideFolder");
    model->run("hideFolder", folderItem.value("path").toString(), nullptr);
    // The rule file is read only after the virtual clock has moved on, giving a delayed save its
    // chance to run.
    actor.advance(std::chrono::seconds(2));

    const auto rule = savedRule("directory");
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->value("pattern", ""), "~/code/api");
    EXPECT_EQ(rule->value("match", ""), "prefix");
    EXPECT_TRUE(store->silence().isSilenced(stored("claude:f")));
    EXPECT_FALSE(store->silence().isSilenced(stored("claude:sibling")));

    // A folder the menu did not offer is never hidden.
    const auto sibling = follow("claude:sibling");
    // As a prefix, "/" would cover every absolute path, so the model has to check the path against
    // its own offer and not just trust the argument.
    sibling->run("hideFolder", "/", nullptr);
    EXPECT_FALSE(store->silence().isSilenced(stored("claude:sibling")));
}

TEST_F(CardActionsModelTest, aPromptRuleKeepsWholeCharactersAndReadsBackIntact) {
    // 70 thumbs with skin-tone modifiers: two code points, one character each.
    const std::string thumbs = repeated("👍🏽", 70);
    Session made = session("claude:p", SessionStatus::idle(), "/w/api");
    made.firstPrompt = thumbs + "\nsecond line";
    add(made);
    const auto model = follow("claude:p");
    const auto items = labels(model->menu());
    // The label shows 32 characters while the rule below stores 60, both cut from the same 70.
    EXPECT_EQ(items.back(), "Hide all starting with “" + repeated("👍🏽", 32) + "…”");
    model->run("hidePrompt", "", nullptr);
    actor.advance(std::chrono::seconds(2));

    const auto rule = savedRule("prompt");
    ASSERT_TRUE(rule);
    const std::string pattern = rule->value("pattern", "");
    // Each thumb is two code points and eight bytes, so the pattern is 480 bytes long. Counting
    // code points would have kept only 30 thumbs, and a cut by bytes could split one; the two
    // checks that follow cover broken encoding and the character count.
    EXPECT_EQ(pattern, repeated("👍🏽", 60));
    EXPECT_TRUE(unicode::isValidUTF8(pattern));
    EXPECT_EQ(graphemes::count(pattern), 60u);
    EXPECT_EQ(rule->value("match", ""), "prefix");
    EXPECT_TRUE(store->silence().isSilenced(stored("claude:p")));
}

TEST_F(CardActionsModelTest, aDemoSessionHasNoHideButtonButJumps) {
    add(session("intro-claude:demo", SessionStatus::idle(), "/w/api"));
    const auto model = follow("intro-claude:demo");
    EXPECT_FALSE(model->offersHide());
    // Calling hide on a demo session must change nothing, so the refusal lies in the model and not
    // only in the missing button. The menu action further down takes effect all the same.
    model->hide();
    EXPECT_FALSE(store->silence().isSilenced(stored("intro-claude:demo")));
    model->jump("Jump");
    EXPECT_EQ(jumps, (std::vector<std::string>{"intro-claude:demo"}));
    // The menu's own "Hide this session" is offered to every session.
    model->run("hide", "", nullptr);
    EXPECT_TRUE(store->silence().isSilenced(stored("intro-claude:demo")));
}

TEST_F(CardActionsModelTest, jumpsMarkTheFinishReadFirstAndAHerdrTapJumps) {
    add(session("herdr:a", SessionStatus::working(), "/w/api"));
    finish("herdr:a");
    std::optional<Session::Readness> readWhenJumping;
    // The hook looks the session up again while the jump is happening, so readWhenJumping captures
    // the order: had the mark come after the jump, it would not be read yet.
    CardServices::jump() = [&](const Session& s) {
        jumps.push_back(s.id);
        readWhenJumping = stored(s.id).readness();
    };
    const auto model = follow("herdr:a");
    EXPECT_TRUE(model->tapJumps());
    EXPECT_EQ(model->jumpHelp(), "Go to this session in the terminal");
    // For this session a press on the card is a jump, and the last check makes sure it did not
    // open a conversation page as well.
    model->press();
    EXPECT_EQ(jumps, (std::vector<std::string>{"herdr:a"}));
    EXPECT_EQ(readWhenJumping, Session::Readness::read);
    EXPECT_TRUE(store->openConversationID() == std::nullopt);
}

TEST_F(CardActionsModelTest, openConversationMarksReadWarmsTheTranscriptAndOpensThePage) {
    CardServices::reset();
    // The store is installed after the reset, so the reset cannot take it away again.
    CardServices::installStore(store.get());
    const auto transcript = folder / "t.jsonl";
    brimlatch::testing::writeFixture(transcript,
                                     R"({"type":"user","uuid":"1","message":{"content":"hello"}})"
                                     "\n");
    Session made = session("claude:c", SessionStatus::working(), "/w/api");
    made.transcriptPath = transcript.string();
    add(made);
    finish("claude:c");
    const auto model = follow("claude:c");
    model->run("open", "", nullptr);
    EXPECT_EQ(stored("claude:c").readness(), Session::Readness::read);
    EXPECT_EQ(store->openConversationID(), "claude:c");
    const auto conversation = ConversationCenter::shared().model("claude:c");
    ASSERT_TRUE(conversation);
    EXPECT_EQ(conversation->transcriptPath(), transcript.string());
    // Background work is run to its end before the conversation is forgotten. Forgetting it
    // matters because the shared center outlives this test and would carry the model into the
    // next.
    actor.drainBackground();
    ConversationCenter::shared().forget("claude:c");
}

TEST_F(CardActionsModelTest, markReadLetsGoOfAHeldTileBeforeMarking) {
    add(session("claude:held", SessionStatus::working(), "/w/api"));
    finish("claude:held");
    latch::PanelPresence presence;
    presence.setHeldTiles(QSet<QString>{"claude:held", "claude:other"});
    // It starts as true so that the test also fails if the callback is never run.
    bool heldWhenMarked = true;
    CardActionsModel::pressMarkRead(&presence, "claude:held", [&] {
        // The hold is read inside the callback, the only place where the order shows: claude:held
        // must already be released when the mark is made, while claude:other stays held.
        heldWhenMarked = presence.isHeld("claude:held");
        store->markDoneRead("claude:held", "Mark read");
    });
    EXPECT_FALSE(heldWhenMarked);
    EXPECT_TRUE(presence.isHeld("claude:other"));
    EXPECT_EQ(stored("claude:held").readness(), Session::Readness::read);

    // Without a presence the mark runs at once.
    add(session("claude:free", SessionStatus::working(), "/w/api"));
    finish("claude:free");
    follow("claude:free")->markRead(nullptr);
    EXPECT_EQ(stored("claude:free").readness(), Session::Readness::read);
}

}  // namespace
