// The card header's words: titles, the where line's footnote, its help, the
// model and effort, and which meta chips count, over a real store.
#include <gtest/gtest.h>

#include "UI/Card/CardHeaderModel.hpp"
#include "UI/Card/HeaderChips.hpp"
#include "tests/UI/Card/CardPartsFixture.hpp"

using namespace brimlatch;
using namespace brimlatch::card;
using namespace std::chrono_literals;

namespace {

// Gives each test one way to stage a model: follow() puts a session in the store and hands back a
// model that knows it by ID alone. Whatever the model then says was read through the store, not
// from the Session the test holds. Tests of the static functions skip follow() and pass the
// session in directly.
class CardHeaderModelTest : public brimlatch::testing::CardPartsFixture {
  protected:
    /// A model following `made`, stored under its id.
    std::unique_ptr<CardHeaderModel> follow(Session made, bool ambiguous = false) {
        // `made` was taken by value, so moving it here leaves the caller's own copy intact. Tests
        // rely on that when they later change their session and add it again.
        const std::string id = put(std::move(made));
        auto model = std::make_unique<CardHeaderModel>();
        // Set before the session ID, so the flag is already in place when the model starts
        // following.
        model->setProjectNameAmbiguous(ambiguous);
        model->setSessionID(QString::fromStdString(id));
        return model;
    }
};

// Each row goes through a stored session and a live model, because the title depends on the
// session and also on the ambiguity flag held by the model.
TEST_F(CardHeaderModelTest, titlesDisambiguateFoldersByBranchUnlessTheAgentNamedTheSession) {
    struct Case {
        const char* name;
        std::string cwd;
        std::optional<std::string> aiTitle;
        std::optional<std::string> branch;
        bool ambiguous;
        const char* title;
    };
    // The title is the last part of the path, so /work/api gives "api". The branch is added only
    // when the flag is set and a branch exists; without one there is no dangling separator. An
    // agent's title wins whatever the flag says, and the folder "unknown" counts as having no
    // folder.
    const Case cases[] = {
        {"alone", "/work/api", std::nullopt, "main", false, "api"},
        {"shared folder name", "/work/api", std::nullopt, "main", true, "api · main"},
        {"shared, no branch", "/work/api", std::nullopt, std::nullopt, true, "api"},
        {"agent's title", "/work/api", "Fix login", "main", true, "Fix login"},
        {"agent's title alone", "/work/api", "Fix login", "main", false, "Fix login"},
        {"unknown folder", "unknown", std::nullopt, std::nullopt, false, "No folder"},
    };
    int index = 0;
    for (const auto& c : cases) {
        // A fresh ID per row (claude:t0, claude:t1 and so on) keeps the rows from overwriting each
        // other in the one store they share.
        Session made = session("claude:t" + std::to_string(index++), SessionStatus::idle(), c.cwd);
        made.aiTitle = c.aiTitle;
        made.gitBranch = c.branch;
        const auto model = follow(made, c.ambiguous);
        EXPECT_EQ(model->title(), c.title) << c.name;
    }
}

// The parts and the help are worked out separately from the same session and surroundings, so each
// row checks both. They can differ: a branch named like the folder is dropped from the parts,
// which stand beside the folder, but the help still says "On API".
TEST_F(CardHeaderModelTest, theFootnoteStatesEachFactOnceAndNeverRepeatsTheFolder) {
    using Around = CardHeaderModel::Surroundings;
    struct Case {
        const char* name;
        std::string cwd;
        std::optional<std::string> branch;
        std::optional<std::string> app;
        std::optional<std::string> bundle;
        std::optional<std::string> agentName;
        Around around;
        std::vector<std::string> parts;
        // With a shown branch the help is "On" and the branch, and the terminal is left out.
        // Without one it is the parts joined by " · ".
        std::string help;
    };
    const Around plain;
    // Only the first flag differs in effect from `plain`: it hides the branch even though the
    // session has one, so "main" is gone from both the parts and the help.
    const Around branchOff{false, false, std::nullopt};
    // The place is one text but is split at its " · ", giving the two parts "work" and "tab 2"
    // after the host.
    const Around herdr{true, true, "work · tab 2"};
    // The place's first part is the host again in capitals. The comparison ignores case, so
    // "HERDR" is dropped and "logs" stays.
    const Around herdrNamingHost{true, true, "HERDR · logs"};
    // The bundle ID decides whether the place applies to a named terminal. With dev.herdr.app the
    // place parts follow the name "Herdr App"; with another terminal's bundle the same
    // surroundings add nothing. With no terminal name at all, the host is given as "Herdr".
    const Case cases[] = {
        {"branch and terminal",
         "/w/api",
         "main",
         "Ghostty",
         std::nullopt,
         std::nullopt,
         plain,
         {"main", "Ghostty"},
         "On main"},
        {"branch named like the folder",
         "/w/api",
         "API",
         "Ghostty",
         std::nullopt,
         std::nullopt,
         plain,
         {"Ghostty"},
         "On API"},
        {"branch setting off",
         "/w/api",
         "main",
         "Ghostty",
         std::nullopt,
         "pi",
         branchOff,
         {"Ghostty", "pi"},
         "Ghostty · pi"},
        {"host named twice",
         "/w/api",
         std::nullopt,
         "kitty",
         std::nullopt,
         " Kitty ",
         plain,
         {"kitty"},
         "kitty"},
        {"empty branch",
         "/w/api",
         "",
         "kitty",
         std::nullopt,
         std::nullopt,
         plain,
         {"kitty"},
         "On "},
        {"Herdr knows it, no terminal name",
         "/w/api",
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         herdr,
         {"Herdr", "work", "tab 2"},
         "Herdr · work · tab 2"},
        {"a place part repeating the host",
         "/w/api",
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         herdrNamingHost,
         {"Herdr", "logs"},
         "Herdr · logs"},
        {"named terminal that is Herdr",
         "/w/api",
         std::nullopt,
         "Herdr App",
         "dev.herdr.app",
         std::nullopt,
         herdr,
         {"Herdr App", "work", "tab 2"},
         "Herdr App · work · tab 2"},
        {"named terminal elsewhere",
         "/w/api",
         std::nullopt,
         "Ghostty",
         "com.mitchellh.ghostty",
         std::nullopt,
         herdr,
         {"Ghostty"},
         "Ghostty"},
        {"nothing known",
         "unknown",
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         plain,
         {},
         ""},
    };
    for (const auto& c : cases) {
        // One ID serves all rows, because these sessions are passed straight to static functions
        // and never stored.
        Session made = session("claude:f", SessionStatus::idle(), c.cwd);
        made.gitBranch = c.branch;
        made.terminal.appName = c.app;
        made.terminal.bundleID = c.bundle;
        made.detectedName = c.agentName;
        EXPECT_EQ(CardHeaderModel::footnoteParts(made, c.around), c.parts) << c.name;
        EXPECT_EQ(CardHeaderModel::footnoteHelp(made, c.around), c.help) << c.name;
    }
}

TEST_F(CardHeaderModelTest, aLinkedWorktreeSaysSoInTheHelp) {
    Session made = session("claude:w", SessionStatus::idle(), "/w/api");
    made.gitBranch = "main";
    // The worktree flag changes only the opening words: "On main" becomes "Linked worktree on
    // main".
    made.isLinkedWorktree = true;
    EXPECT_EQ(CardHeaderModel::footnoteHelp(made, {}), "Linked worktree on main");
}

TEST_F(CardHeaderModelTest, statedOnceComparesTrimmedLowerCasedTextsAndKeepsThemAsWritten) {
    // " Main " comes first and is kept with its spaces; "main" matches it once trimmed and
    // lower-cased, so it goes. The empty and the blank text trim to nothing and go too. The last
    // pair shows that lower-casing must reach beyond ASCII letters.
    EXPECT_EQ(CardHeaderModel::statedOnce({" Main ", "main", "", "  ", "Ünïcode", "üNÏCODE"},
                                          std::nullopt),
              (std::vector<std::string>{" Main ", "Ünïcode"}));
    // The second argument counts as already said: "api" removes "API" from the list without
    // appearing in the result.
    EXPECT_EQ(CardHeaderModel::statedOnce({"API", "x"}, "api"), (std::vector<std::string>{"x"}));
    // A line break is not trimmed: the texts differ.
    EXPECT_EQ(CardHeaderModel::statedOnce({"a\n", "a"}, std::nullopt),
              (std::vector<std::string>{"a\n", "a"}));
}

// The short text, the help and the spoken name are checked together, since an effort that is
// refused must vanish from all three and leave no separator or comma behind.
TEST_F(CardHeaderModelTest, theModelShowsWithAWellFormedEffortOnlyAndNeverOnADemo) {
    struct Case {
        const char* name;
        // The ID also decides whether the session is a demo: the "intro-" prefix alone empties the
        // last row, although its model and effort are valid.
        std::string id;
        std::optional<std::string> effort;
        bool showsModel;
        const char* text;
        const char* help;
        const char* spoken;
    };
    // "High" is shown in lower case. "none" and a text that is not a plain word count as no
    // effort, yet the model still shows. The label is shortened to "Opus 4.1", while the help
    // keeps the full model ID.
    const Case cases[] = {
        {"with effort", "claude:m1", "High", true, " · Opus 4.1 · high",
         "Runs on claude-opus-4-1-20250805, reasoning effort high", "Model Opus 4.1, effort high"},
        {"without effort", "claude:m2", std::nullopt, true, " · Opus 4.1",
         "Runs on claude-opus-4-1-20250805", "Model Opus 4.1"},
        {"effort none", "claude:m3", " none\n", true, " · Opus 4.1",
         "Runs on claude-opus-4-1-20250805", "Model Opus 4.1"},
        {"effort not a word", "claude:m4", "Not-A-Word!", true, " · Opus 4.1",
         "Runs on claude-opus-4-1-20250805", "Model Opus 4.1"},
        {"demo", "intro-claude:m5", "high", false, "", "", ""},
    };
    for (const auto& c : cases) {
        Session made = session(c.id, SessionStatus::idle(), "/w/api");
        made.context = ContextUsage{1000, 200000, "claude-opus-4-1-20250805", c.effort};
        const auto model = follow(made);
        EXPECT_EQ(model->showsModel(), c.showsModel) << c.name;
        EXPECT_EQ(model->modelText(), c.text) << c.name;
        EXPECT_EQ(model->modelHelp(), c.help) << c.name;
        EXPECT_EQ(model->modelAccessibleName(), c.spoken) << c.name;
    }
    const auto demo = follow(session("intro-claude:d", SessionStatus::idle(), "/w/api"));
    EXPECT_TRUE(demo->isDemo());
}

TEST_F(CardHeaderModelTest, theWhereLineTakesNoRoomWithNothingToSay) {
    // No folder, branch or terminal: both halves of the where line are empty, so it is hidden. The
    // title still needs words and falls back to "No folder".
    const auto bare = follow(session("claude:bare", SessionStatus::idle(), "unknown"));
    EXPECT_FALSE(bare->showsWhereLine());
    EXPECT_EQ(bare->folderSubtitle(), "");
    EXPECT_EQ(bare->title(), "No folder");

    Session named = session("claude:named", SessionStatus::idle(), "unknown");
    named.terminal.appName = "kitty";
    const auto footOnly = follow(named);
    EXPECT_TRUE(footOnly->showsWhereLine());
    EXPECT_EQ(footOnly->footnote(), "kitty") << "no comma without a folder before it";

    Session folder = session("claude:folder", SessionStatus::idle(), "/w/api");
    folder.gitBranch = "main";
    folder.terminal.appName = "kitty";
    const auto full = follow(folder);
    EXPECT_EQ(full->folderSubtitle(), "api");
    // The footnote brings its own leading comma because it is drawn after the folder: "api" and ",
    // main, kitty" read as one line.
    EXPECT_EQ(full->footnote(), ", main, kitty");
}

TEST_F(CardHeaderModelTest, aWarmCacheChipCountsOnlyOnceTheCoordinatorOpensIt) {
    Session made = session("claude:cache", SessionStatus::done("ok"), "/w/api");
    made.promptCache = PromptCache{currentDate(), 3600, 5000};
    const auto model = follow(made);
    int notified = 0;
    QObject::connect(model.get(), &CardSessionFeed::changed, [&] { ++notified; });
    EXPECT_FALSE(model->showsCacheChip());
    EXPECT_FALSE(model->hasMetaChips()) << "a warm, closed cache is not a chip";

    // The coordinator is shared and keyed by chip and session ID. The model hears of the opening
    // without any change to the stored session, which the notification count proves.
    HeaderChips::shared().peek(HeaderChip::cache, "claude:cache");
    EXPECT_GT(notified, 0);
    EXPECT_TRUE(model->cacheOpen());
    EXPECT_TRUE(model->showsCacheChip());
    EXPECT_TRUE(model->hasMetaChips());

    // Cooling soon on a resting session shows on its own once the clock says so.
    HeaderChips::shared().toggle(HeaderChip::cache, "claude:cache");
    // Closed again, so the next appearance can only come from the clock.
    EXPECT_FALSE(model->showsCacheChip());
    // 3300 after the cache's start leaves 300 of its 3600. The model judges by the clock it is
    // given, so the test needs no waiting.
    model->setCacheClock(currentDate().adding(3300).unixSeconds());
    EXPECT_TRUE(model->showsCacheChip());
}

// The first half asks the static function with one cause set at a time; the second half asks a
// model, which finds the live bridge and the cost setting for itself.
TEST_F(CardHeaderModelTest, metaChipsCountTheAutoApproveMarkTheContextAndALiveBridgesCost) {
    Session made = session("claude:chips", SessionStatus::idle(), "/w/api");
    EXPECT_FALSE(CardHeaderModel::hasMetaChips(made, currentDate(), false, false));
    made.autoApprovePermissions = true;
    EXPECT_TRUE(CardHeaderModel::hasMetaChips(made, currentDate(), false, false));
    // Cleared before the next cause is tried, so that each true answer rests on a single one.
    made.autoApprovePermissions = false;
    made.context = ContextUsage{10, 100, std::nullopt, std::nullopt};
    EXPECT_TRUE(CardHeaderModel::hasMetaChips(made, currentDate(), false, false));
    made.context.reset();
    EXPECT_TRUE(CardHeaderModel::hasMetaChips(made, currentDate(), false, true));

    const auto model = follow(made);
    EXPECT_FALSE(model->showsCostPill()) << "no bridge";
    EXPECT_FALSE(model->hasContextPress());
    // The service is a replaceable function that the model asks on each query, so swapping it
    // takes effect without a new session or signal. The context press needs only this bridge; the
    // cost pill needs the setting as well.
    CardServices::hasLiveBridge() = [](const std::string& id) { return id == "claude:chips"; };
    EXPECT_FALSE(model->showsCostPill()) << "the cost setting is off by default";
    EXPECT_TRUE(model->hasContextPress());
    defaults.setBoolean("showsSessionCost", true);
    EXPECT_TRUE(model->showsCostPill());
    EXPECT_TRUE(model->hasMetaChips());
}

TEST_F(CardHeaderModelTest, theContextPressOpensTheBreakdownOnceAndThenTheConversation) {
    Session made = session("claude:ctx", SessionStatus::idle(), "/w/api");
    made.context = ContextUsage{10, 100, std::nullopt, std::nullopt};
    const auto model = follow(made);
    std::vector<std::string> toggled;
    // Shared by the two stubs below, so a toggle is visible to the next question. The first press
    // finds it false and opens the breakdown; the second finds it true and goes on to the
    // conversation instead of toggling it shut.
    bool open = false;
    CardServices::hasLiveBridge() = [](const std::string&) { return true; };
    CardServices::toggleBreakdown() = [&](const Session& s) {
        toggled.push_back(s.id);
        open = !open;
    };
    CardServices::isBreakdownOpen() = [&](const std::string&) { return open; };
    CardServices::warmConversation() = [](const Session&) {};
    model->pressContext();
    model->pressContext();
    EXPECT_EQ(toggled, (std::vector<std::string>{"claude:ctx"})) << "an open breakdown stays open";
    EXPECT_EQ(store->openConversationID(), "claude:ctx");
}

TEST_F(CardHeaderModelTest, outsideTextComesBackAsWrittenAndTheModelFollowsItsSession) {
    // Long enough to show that the model itself shortens nothing; markup in the folder, branch and
    // terminal name must also pass through unescaped.
    const std::string longBranch(5000, 'b');
    Session made = session("claude:odd", SessionStatus::idle(), "/w/<i>api");
    made.gitBranch = "<i>" + longBranch;
    made.terminal.appName = "<img src=x>";
    const auto model = follow(made);
    EXPECT_EQ(model->folderSubtitle(), "<i>api");
    EXPECT_EQ(model->footnote().toStdString(), ", <i>" + longBranch + ", <img src=x>");

    int notified = 0;
    QObject::connect(model.get(), &CardSessionFeed::changed, [&] { ++notified; });
    add(session("claude:other", SessionStatus::idle(), "/w/x"));
    EXPECT_EQ(notified, 0) << "another session's change";
    // Same ID as the followed session, so adding it replaces the stored one and must notify
    // exactly once.
    Session renamed = made;
    renamed.aiTitle = "Renamed";
    add(renamed);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(model->title(), "Renamed");
    // The model outlives its session. It then answers with an empty title, not with "No folder",
    // which is for a session that exists.
    store->remove("claude:odd");
    EXPECT_FALSE(model->exists());
    EXPECT_EQ(model->title(), "");
}

}  // namespace
