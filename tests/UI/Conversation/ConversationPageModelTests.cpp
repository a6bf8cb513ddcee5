// The conversation page's rules that need no window: the block memo and its
// key, the list's changes by block id, the height and scroll arithmetic, the
// dock choice, the header's texts and the key table.
#include <gtest/gtest.h>

#include "UI/Conversation/ConversationKeys.hpp"
#include "UI/Conversation/ConversationPageModel.hpp"
#include "tests/Support/SessionFixtures.hpp"

namespace brimlatch {
namespace {

using conversation::BlockCache;
using conversation::ConversationBlockList;
using conversation::ConversationKeys;
using conversation::ConversationPageModel;
using conversation::DockChoice;
using conversation::DockSurroundings;
namespace Dock = conversation::ConversationDock;
namespace Header = conversation::ConversationHeaderText;

ConversationEntry prose(std::int64_t offset, std::string text) {
    return ConversationEntry{ConversationEntry::ID{std::uint64_t(offset), 0}, std::nullopt,
                             ConversationEntry::Prose{std::move(text)}, std::nullopt};
}

TEST(BlockMemo, buildsOnlyWhenItsKeyMoves) {
    int calls = 0;
    std::vector<ConversationBlock> made;
    BlockCache cache([&](const std::vector<ConversationEntry>& entries, bool reachedStart,
                         const ConversationLiveState& live,
                         bool joins) -> const std::vector<ConversationBlock>& {
        ++calls;
        made = ConversationBuilder::blocks(entries, reachedStart, live, joins);
        return made;
    });
    std::vector<ConversationEntry> entries{prose(10, "a"), prose(20, "b"), prose(30, "c")};
    ConversationLiveState live;
    const auto* first = &cache.blocks(1, entries, true, false, live);
    EXPECT_EQ(calls, 1);

    // An entry in the middle changes; the key does not see it.
    entries[1].kind = ConversationEntry::Prose{"changed"};
    EXPECT_EQ(&cache.blocks(1, entries, true, false, live), first);
    EXPECT_EQ(calls, 1);

    struct Move {
        const char* what;
        std::function<void(std::vector<ConversationEntry>&, std::int64_t&, bool&,
                           ConversationLiveState&)>
            apply;
    };
    const std::vector<Move> moves{
        {"generation", [](auto&, std::int64_t& g, bool&, auto&) { ++g; }},
        {"appended", [](auto& e, std::int64_t&, bool&, auto&) { e.push_back(prose(40, "d")); }},
        {"older page",
         [](auto& e, std::int64_t&, bool&, auto&) { e.insert(e.begin(), prose(5, "z")); }},
        {"start", [](auto&, std::int64_t&, bool& start, auto&) { start = !start; }},
        {"live",
         [](auto&, std::int64_t&, bool&, ConversationLiveState& l) { l.isWorking = !l.isWorking; }},
    };
    std::int64_t generation = 1;
    bool start = true;
    for (const auto& move : moves) {
        const int before = calls;
        move.apply(entries, generation, start, live);
        cache.blocks(generation, entries, start, false, live);
        EXPECT_EQ(calls, before + 1) << move.what;
        cache.blocks(generation, entries, start, false, live);
        EXPECT_EQ(calls, before + 1) << move.what << ", asked again";
    }
}

TEST(PageArithmetic, heightsScrollsAndPageSteps) {
    struct Case {
        double max, header, dock, content, height;
    };
    for (const auto& c : std::vector<Case>{{200, 60, 0, 1000, 160},
                                           {200, 60, 0, 50, 50},
                                           {600, 60, 40, 1000, 499},
                                           {600, 60, 40, 0, 1}}) {
        EXPECT_EQ(ConversationPageModel::listHeight(c.max, c.header, c.dock, c.content), c.height)
            << c.max << " " << c.header << " " << c.dock << " " << c.content;
    }
    EXPECT_EQ(ConversationPageModel::pageStep(100), 80);
    EXPECT_EQ(ConversationPageModel::pageStep(500), 440);
    struct Scroll {
        double offset, distance, extent, viewport, target;
    };
    for (const auto& s : std::vector<Scroll>{{100, -500, 1000, 300, 0},
                                             {600, 300, 1000, 300, 700},
                                             {100, 56, 1000, 300, 156},
                                             {0, 200, 250, 300, 0}}) {
        EXPECT_EQ(ConversationPageModel::scrollTarget(s.offset, s.distance, s.extent, s.viewport),
                  s.target)
            << s.offset << " by " << s.distance;
    }
}

QVariantMap row(const char* id, const char* text) {
    return {{"id", id}, {"text", text}};
}

TEST(BlockList, appliesChangesByIdNeverByReset) {
    ConversationBlockList list;
    list.apply({row("a", "1"), row("b", "2")});
    int resets = 0;
    std::vector<std::pair<int, int>> inserts;
    int removals = 0;
    std::vector<int> changes;
    QObject::connect(&list, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(
        &list, &QAbstractItemModel::rowsInserted,
        [&](const QModelIndex&, int first, int last) { inserts.emplace_back(first, last); });
    QObject::connect(&list, &QAbstractItemModel::rowsRemoved, [&] { ++removals; });
    QObject::connect(&list, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from) { changes.push_back(from.row()); });

    // An older page in front and a new block at the end.
    list.apply({row("y", "0"), row("z", "0"), row("a", "1"), row("b", "2"), row("c", "3")});
    EXPECT_EQ(inserts, (std::vector<std::pair<int, int>>{{0, 1}, {4, 4}}));
    EXPECT_TRUE(changes.empty());

    // The last block grows, one in the middle goes.
    list.apply({row("y", "0"), row("a", "1"), row("b", "2"), row("c", "3 and more")});
    EXPECT_EQ(removals, 1);
    EXPECT_EQ(changes, std::vector<int>{3});

    // Two blocks swap places: one goes and comes back.
    list.apply({row("y", "0"), row("b", "2"), row("a", "1"), row("c", "3 and more")});
    EXPECT_EQ(resets, 0);
    QStringList ids;
    for (int i = 0; i < list.count(); ++i) {
        ids << list.idAt(i);
    }
    EXPECT_EQ(ids, QStringList({"y", "b", "a", "c"}));
    EXPECT_EQ(list.indexOf("c"), 3);
    EXPECT_EQ(list.indexOf("gone"), -1);
}

Session session(std::string id, SessionStatus status, AgentKind agent = AgentKind::claudeCode) {
    Session made;
    made.id = std::move(id);
    made.agent = agent;
    made.cwd = "/home/ann/shop";
    made.status = std::move(status);
    made.startedAt = Date{1000};
    return made;
}

TEST(DockRule, choosesByStatusBoxEngineAndBridge) {
    const Date start{1000};
    Session idle = session("claude:1", SessionStatus{SessionStatus::Idle{}});
    idle.terminal.appName = "xterm";
    Session asking = session("claude:2", testing::permissionStatus());
    Session failed = session("claude:3", SessionStatus::failed(HostFailure{}));
    Session boxed = idle;
    boxed.nextStep = NextStepBox{};
    boxed.nextStep->ask = "Ship it?";
    Session emptyBox = idle;
    emptyBox.nextStep = NextStepBox{};
    Session herdr = session("herdr:7", SessionStatus{SessionStatus::Idle{}});
    Session herdrAsking = session("herdr:8", testing::questionStatus());
    Session remote = session("remote:box:1", SessionStatus{SessionStatus::Idle{}});
    remote.machine = "box";
    Session codex = session("codex:1", SessionStatus{SessionStatus::Idle{}}, AgentKind::codex);

    DockSurroundings none;
    none.now = start.adding(60);
    DockSurroundings live = none;
    live.hasLiveState = true;
    DockSurroundings off = none;
    off.setupExists = true;
    off.switchOn = false;
    DockSurroundings offEarly = off;
    offEarly.hubStartedAt = start.adding(55);
    DockSurroundings offAtEight = off;
    offAtEight.hubStartedAt = start.adding(52);
    DockSurroundings unreachable = off;
    unreachable.switchOn = true;
    unreachable.reachProblem = "Update Claude Code to reply from the notch.";

    using K = DockChoice::Kind;
    struct Case {
        const char* what;
        const Session& session;
        const DockSurroundings& around;
        DockChoice expected;
    };
    const std::vector<Case> cases{
        {"asking", asking, live, {K::card, ""}},
        {"failed", failed, live, {K::card, ""}},
        {"a box that asks", boxed, live, {K::card, ""}},
        {"a box with neither", emptyBox, none, {K::elsewhere, "Reply in xterm."}},
        {"herdr", herdr, live, {K::none, ""}},
        {"herdr asking", herdrAsking, none, {K::card, ""}},
        {"bridged and idle", idle, live, {K::reply, ""}},
        {"plain", idle, none, {K::elsewhere, "Reply in xterm."}},
        {"switch off",
         idle,
         off,
         {K::elsewhere, "Reply in xterm, or turn on prompts from the notch in Settings."}},
        {"switch off, hub started 5 s ago", idle, offEarly, {K::elsewhere, "Reply in xterm."}},
        {"switch off, hub started 8 s ago",
         idle,
         offAtEight,
         {K::elsewhere, "Reply in xterm, or turn on prompts from the notch in Settings."}},
        {"reach problem", idle, unreachable, {K::elsewhere, *unreachable.reachProblem}},
        {"remote", remote, off, {K::elsewhere, "Reply on box."}},
        {"codex", codex, off, {K::elsewhere, "Reply in the terminal."}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Dock::kind(c.session, c.around), c.expected) << c.what;
    }
}

TEST(HeaderText, subtitleAndTitle) {
    Session shop = session("codex:1", SessionStatus{SessionStatus::Idle{}}, AgentKind::codex);
    shop.gitBranch = "main";
    shop.terminal.appName = "xterm";
    EXPECT_EQ(Header::subtitle(shop, true), "shop · main · Codex in xterm");
    EXPECT_EQ(Header::subtitle(shop, false), "shop · Codex in xterm");
    shop.gitBranch = "";
    shop.terminal.appName.reset();
    EXPECT_EQ(Header::subtitle(shop, true), "shop · Codex");

    Session nowhere = session("claude:1", SessionStatus{SessionStatus::Idle{}});
    nowhere.cwd = "unknown";
    nowhere.detectedName = "Claude Desktop";
    nowhere.gitBranch = "main";
    EXPECT_EQ(Header::subtitle(nowhere, true), "main · Claude Desktop");
    EXPECT_NE(Header::title(nowhere, {"No folder"}), Header::title(nowhere, {}))
        << "disambiguated under the folder name \"No folder\"";
    Session unique = session("claude:2", SessionStatus{SessionStatus::Idle{}});
    EXPECT_EQ(Header::title(unique, {"other"}), unique.displayTitle(false));
    EXPECT_EQ(Header::title(unique, {"shop"}), unique.displayTitle(true));
}

TEST(PageKeys, mapsPressesAsTheTableSays) {
    using K = ConversationKeys;
    using M = std::optional<ConversationKeys::Mapped>;
    const auto none = Qt::NoModifier;
    const auto ctrl = Qt::ControlModifier;
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        M expected;
    };
    const std::vector<Case> cases{
        {Qt::Key_Escape, none, "\x1b", K::Mapped{K::Close}},
        {Qt::Key_Escape, ctrl, "", K::Mapped{K::Close}},
        {Qt::Key_Up, none, "", K::Mapped{K::LineUp}},
        {Qt::Key_Down, none, "", K::Mapped{K::LineDown}},
        {Qt::Key_Up, ctrl, "", K::Mapped{K::Oldest}},
        {Qt::Key_Down, ctrl, "", K::Mapped{K::Newest}},
        {Qt::Key_PageUp, none, "", K::Mapped{K::PageUp}},
        {Qt::Key_PageDown, ctrl, "", K::Mapped{K::PageDown}},
        {Qt::Key_Space, none, " ", K::Mapped{K::PageDown}},
        {Qt::Key_Space, Qt::ShiftModifier, " ", K::Mapped{K::PageUp}},
        {Qt::Key_Space, ctrl, " ", std::nullopt},
        {Qt::Key_Return, none, "\r", std::nullopt},
        {Qt::Key_Return, ctrl, "\r", K::Mapped{K::Allow}},
        {Qt::Key_Enter, ctrl | Qt::KeypadModifier, "\r", K::Mapped{K::Allow}},
        {Qt::Key_Backspace, none, "\b", std::nullopt},
        {Qt::Key_Backspace, ctrl, "\b", K::Mapped{K::Deny}},
        {Qt::Key_J, ctrl, "\n", K::Mapped{K::Jump}},
        {Qt::Key_J, none, "j", std::nullopt},
        {Qt::Key_Slash, none, "/", K::Mapped{K::Reply}},
        {Qt::Key_2, none, "2", K::Mapped{K::Option, 2}},
        {Qt::Key_9, Qt::KeypadModifier, "9", K::Mapped{K::Option, 9}},
        {Qt::Key_Exclam, Qt::ShiftModifier, "!", std::nullopt},
        {Qt::Key_0, none, "0", std::nullopt},
        {Qt::Key_Plus, none, "+", std::nullopt},
        {Qt::Key_2, ctrl, "2", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(K::map(c.key, c.modifiers, c.text, false), c.expected)
            << c.key << " " << c.text.toStdString();
        EXPECT_EQ(K::map(c.key, c.modifiers, c.text, true), std::nullopt)
            << "editing takes nothing";
    }
}

}  // namespace
}  // namespace brimlatch
