// The conversation page's rules that need no window: the block memo and its
// key, the list's changes by block id (of the whole list or of a range), the
// spans of blocks that changed, the height and scroll arithmetic, the dock
// choice, the header's texts and the key table.
#include <gtest/gtest.h>

#include <map>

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

// The offset is the only part of the id that varies, so entries meant to be different need
// different offsets. The cast to unsigned would wrap a negative one; the tests pass 5 to 40.
ConversationEntry prose(std::int64_t offset, std::string text) {
    return ConversationEntry{ConversationEntry::ID{std::uint64_t(offset), 0}, std::nullopt,
                             ConversationEntry::Prose{std::move(text)}, std::nullopt};
}

TEST(BlockMemo, buildsOnlyWhenItsKeyMoves) {
    int calls = 0;
    // Declared outside the builder because the builder returns a reference to it; a vector local
    // to the lambda would be gone by the time the cache handed it on.
    std::vector<ConversationBlock> made;
    BlockCache cache([&](const std::vector<ConversationEntry>& entries, bool reachedStart,
                         const ConversationLiveState& live,
                         bool joins) -> const std::vector<ConversationBlock>& {
        // Since the builder returns the same vector on each run, this count, not the vector's
        // address, is what shows whether the blocks were built again.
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
    // The edit leaves the generation, the number of entries and the first and last entry as they
    // were, so the earlier blocks come back. Whoever edits an entry in place has to raise the
    // generation as well, or the old text stays.
    EXPECT_EQ(&cache.blocks(1, entries, true, false, live), first);
    EXPECT_EQ(calls, 1);

    // One way to move the key. Each takes all the inputs by reference and changes a single one, so
    // a build that follows can be put down to that input.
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
    // These start at the values of the calls above, so the first move differs from the last key in
    // its generation alone. The moves then add up: each starts from the state the one before it
    // left.
    std::int64_t generation = 1;
    bool start = true;
    for (const auto& move : moves) {
        // Counted afresh for each move, so one failing move does not make the later ones fail too.
        const int before = calls;
        move.apply(entries, generation, start, live);
        cache.blocks(generation, entries, start, false, live);
        EXPECT_EQ(calls, before + 1) << move.what;
        // The same inputs once more must build nothing, which shows that the new key replaced the
        // old one and was not just found to differ.
        cache.blocks(generation, entries, start, false, live);
        EXPECT_EQ(calls, before + 1) << move.what << ", asked again";
    }
}

TEST(PageArithmetic, heightsScrollsAndPageSteps) {
    struct Case {
        double max, header, dock, content, height;
    };
    // The list gets what the header and dock leave, less 1: 600 - 60 - 40 - 1 = 499. That room
    // does not drop below 160, though 200 - 60 leaves less. Content shorter than the room sets the
    // height itself, as 50 does, and empty content still gives 1.
    for (const auto& c : std::vector<Case>{{200, 60, 0, 1000, 160},
                                           {200, 60, 0, 50, 50},
                                           {600, 60, 40, 1000, 499},
                                           {600, 60, 40, 0, 1}}) {
        EXPECT_EQ(ConversationPageModel::listHeight(c.max, c.header, c.dock, c.content), c.height)
            << c.max << " " << c.header << " " << c.dock << " " << c.content;
    }
    EXPECT_EQ(ConversationPageModel::pageStep(100), 80);
    // A tall viewport steps by 60 less than its height, 500 giving 440, so part of the old view
    // stays in sight. For 100 that would leave only 40, and the step is 80 instead.
    EXPECT_EQ(ConversationPageModel::pageStep(500), 440);
    struct Scroll {
        double offset, distance, extent, viewport, target;
    };
    // The target is the offset plus the distance, held between 0 and the extent less the viewport.
    // 600 + 300 = 900 is cut to 1000 - 300 = 700, and 100 - 500 stops at 0. With content shorter
    // than the viewport, 250 in 300, the upper end would be -50, and the target has to be 0.
    for (const auto& s : std::vector<Scroll>{{100, -500, 1000, 300, 0},
                                             {600, 300, 1000, 300, 700},
                                             {100, 56, 1000, 300, 156},
                                             {0, 200, 250, 300, 0}}) {
        EXPECT_EQ(ConversationPageModel::scrollTarget(s.offset, s.distance, s.extent, s.viewport),
                  s.target)
            << s.offset << " by " << s.distance;
    }
}

// A block as the list takes it: "id" is what rows are matched by from one list to the next, "text"
// stands for everything else that may change in it.
QVariantMap row(const char* id, const char* text) {
    return {{"id", id}, {"text", text}};
}

TEST(BlockList, appliesChangesByIdNeverByReset) {
    ConversationBlockList list;
    // Applied before the signals are connected, so the first fill is not counted among the changes
    // below.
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
    // Keeps only the first row of each change, which is enough here because a single block changes
    // at a time; ListWatch below walks the whole range.
    QObject::connect(&list, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from) { changes.push_back(from.row()); });

    // An older page in front and a new block at the end.
    list.apply({row("y", "0"), row("z", "0"), row("a", "1"), row("b", "2"), row("c", "3")});
    // The two older rows arrive as one insert, 0 to 1. The new block is reported at row 4, its
    // place once the two in front are in, not at row 2 where the old list ended.
    EXPECT_EQ(inserts, (std::vector<std::pair<int, int>>{{0, 1}, {4, 4}}));
    EXPECT_TRUE(changes.empty());

    // The last block grows, one in the middle goes.
    list.apply({row("y", "0"), row("a", "1"), row("b", "2"), row("c", "3 and more")});
    EXPECT_EQ(removals, 1);
    // Row 3 is where "c" stands after "z" has gone; before this change it stood at row 4.
    EXPECT_EQ(changes, std::vector<int>{3});

    // Two blocks swap places: one goes and comes back.
    list.apply({row("y", "0"), row("b", "2"), row("a", "1"), row("c", "3 and more")});
    // Counted over all the changes above. A reset would make a view drop every delegate, and with
    // them whatever state they hold.
    EXPECT_EQ(resets, 0);
    QStringList ids;
    for (int i = 0; i < list.count(); ++i) {
        ids << list.idAt(i);
    }
    EXPECT_EQ(ids, QStringList({"y", "b", "a", "c"}));
    EXPECT_EQ(list.indexOf("c"), 3);
    EXPECT_EQ(list.indexOf("gone"), -1);
}

/// What the list's signals said, replayed on a copy of its rows: each row
/// carries the number of the insert that made it, so a row that kept its
/// number kept its delegate.
struct ListWatch {
    struct Shadow {
        QString id;
        QString text;
        // Numbers start at 1 and are not used twice, so an id that was removed and inserted again
        // carries a higher number than before.
        int made = 0;
    };

    // Build it after the list's first fill, since it copies the rows it finds and follows only
    // signals from then on. The connections capture this, so the watch must stay where it is and
    // live as long as the list goes on changing; the tests declare it after the list and change
    // nothing once it is gone.
    explicit ListWatch(ConversationBlockList& list) : list(list) {
        for (int i = 0; i < list.count(); ++i) {
            rows.push_back({list.idAt(i), text(i), ++made});
        }
        QObject::connect(&list, &QAbstractItemModel::modelReset, [this] { ++resets; });
        QObject::connect(
            &list, &QAbstractItemModel::rowsInserted,
            [this](const QModelIndex&, int first, int last) {
                // The signal comes when the rows are already in the list, so their ids and texts
                // can be read there. Going upwards puts each copy at its final row.
                for (int i = first; i <= last; ++i) {
                    rows.insert(rows.begin() + i, {this->list.idAt(i), text(i), ++made});
                    inserted << this->list.idAt(i);
                }
            });
        // Listens before the removal, not after it, because the ids of the rows can be read from
        // the list only while it still holds them.
        QObject::connect(&list, &QAbstractItemModel::rowsAboutToBeRemoved,
                         [this](const QModelIndex&, int first, int last) {
                             for (int i = first; i <= last; ++i) {
                                 removed << this->list.idAt(i);
                             }
                             // Qt's last row is part of the range while erase stops before its
                             // end, hence the + 1. Rows 1 to 1 erase one row.
                             rows.erase(rows.begin() + first, rows.begin() + last + 1);
                         });
        QObject::connect(&list, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex& from, const QModelIndex& to) {
                             // The text is read from the list only for rows the signal names. A
                             // change the list made without telling leaves the old text here, and
                             // replayed() then differs from held().
                             for (int i = from.row(); i <= to.row(); ++i) {
                                 rows[std::size_t(i)].text = text(i);
                                 changed << this->list.idAt(i);
                             }
                         });
    }

    QString text(int i) const {
        return list.data(list.index(i), ConversationBlockList::BlockRole)
            .toMap()
            .value("text")
            .toString();
    }

    /// The ids and texts the signals left, as "id:text".
    QStringList replayed() const {
        // Built from the copy alone, so it shows what a view following the signals would show,
        // even where the list itself holds something else.
        QStringList made;
        for (const Shadow& row : rows) {
            made << row.id + ":" + row.text;
        }
        return made;
    }

    /// The ids and texts the list holds now.
    QStringList held() const {
        QStringList made;
        for (int i = 0; i < list.count(); ++i) {
            made << list.idAt(i) + ":" + text(i);
        }
        return made;
    }

    /// The ids whose rows were made again.
    QStringList remade(const std::map<QString, int>& before) const {
        // Goes through the rows of now and looks each up in the numbers taken before. Ids that are
        // new or gone are left out, so only a block that was there both times but lost its row is
        // named.
        QStringList ids;
        for (const Shadow& row : rows) {
            const auto found = before.find(row.id);
            if (found != before.end() && found->second != row.made) {
                ids << row.id;
            }
        }
        return ids;
    }

    // Take this before the change to be judged and hand it to remade() afterwards. It relies on
    // each id standing in one row; a second row with the same id would overwrite the first one's
    // number.
    std::map<QString, int> madeByID() const {
        std::map<QString, int> made;
        for (const Shadow& row : rows) {
            made[row.id] = row.made;
        }
        return made;
    }

    ConversationBlockList& list;
    std::vector<Shadow> rows;
    int made = 0;
    int resets = 0;
    // These three gather ids in the order the signals came, and the tests compare that order too.
    // They are not cleared, so one watch is meant for one change.
    QStringList inserted;
    QStringList removed;
    QStringList changed;
};

using Rows = std::vector<std::pair<const char*, const char*>>;

// Gives apply() the list form it takes, duplicates included; dropping a repeated id is left to the
// list under test.
QVariantList variants(const Rows& rows) {
    QVariantList list;
    for (const auto& [id, text] : rows) {
        list << row(id, text);
    }
    return list;
}

/// "id:text" of each row, an id listed twice keeping its first row.
QStringList wantedRows(const Rows& rows) {
    // Worked out from the input without asking the list, so that the expectation does not lean on
    // the code it checks. {a:1, b:2, a:again} gives a:1, b:2.
    QStringList made;
    QSet<QString> seen;
    for (const auto& [id, text] : rows) {
        if (!seen.contains(id)) {
            seen.insert(id);
            made << QString(id) + ":" + text;
        }
    }
    return made;
}

TEST(BlockList, bringsItsRowsToEachListByIdNeverByReset) {
    struct Case {
        const char* what;
        Rows from;
        Rows to;
        QStringList inserted;
        QStringList removed;
        QStringList changed;
        /// Rows that may be made again: only blocks that swapped places.
        QStringList remade;
    };
    // A block that keeps its id keeps its row, and just a different text reports it as changed. In
    // the swap, y a b c becomes y b a c: "b" is taken out and put in ahead of "a", while "a" never
    // moves, so "b" alone is removed, inserted and made again. With the front let go of, "a" goes,
    // "d" comes, and "b" and "c" stay untouched.
    const std::vector<Case> cases{
        {"a block at the end, the last one grown",
         {{"a", "1"}, {"b", "2"}, {"c", "3"}},
         {{"a", "1"}, {"b", "2"}, {"c", "3+"}, {"d", "4"}},
         {"d"},
         {},
         {"c"},
         {}},
        {"an older page in front",
         {{"a", "1"}, {"b", "2"}},
         {{"y", "0"}, {"z", "0"}, {"a", "1"}, {"b", "2"}},
         {"y", "z"},
         {},
         {},
         {}},
        {"an older page in front and the first block changed",
         {{"a", "1"}, {"b", "2"}},
         {{"z", "0"}, {"a", "1+"}, {"b", "2"}},
         {"z"},
         {},
         {"a"},
         {}},
        {"the front let go of as the end grew",
         {{"a", "1"}, {"b", "2"}, {"c", "3"}},
         {{"b", "2"}, {"c", "3"}, {"d", "4"}},
         {"d"},
         {"a"},
         {},
         {}},
        {"the last turn built again in other blocks",
         {{"a", "1"}, {"p", "2"}, {"r", "3"}, {"f", "4"}},
         {{"a", "1"}, {"p", "2"}, {"w", "5"}, {"r2", "6"}, {"f", "4+"}},
         {"w", "r2"},
         {"r"},
         {"f"},
         {}},
        {"a block in the middle goes",
         {{"a", "1"}, {"b", "2"}, {"c", "3"}},
         {{"a", "1"}, {"c", "3"}},
         {},
         {"b"},
         {},
         {}},
        {"two blocks swap places: the one out of order goes and comes back",
         {{"y", "0"}, {"a", "1"}, {"b", "2"}, {"c", "3"}},
         {{"y", "0"}, {"b", "2"}, {"a", "1"}, {"c", "3"}},
         {"b"},
         {"b"},
         {},
         {"b"}},
        {"everything replaced",
         {{"a", "1"}, {"b", "2"}},
         {{"x", "1"}, {"y", "2"}},
         {"x", "y"},
         {"a", "b"},
         {},
         {}},
        {"the first list", {}, {{"a", "1"}, {"b", "2"}}, {"a", "b"}, {}, {}, {}},
        {"emptied", {{"a", "1"}, {"b", "2"}}, {}, {}, {"a", "b"}, {}, {}},
        {"an id listed twice keeps its first row",
         {{"a", "1"}},
         {{"a", "1"}, {"b", "2"}, {"a", "again"}},
         {"b"},
         {},
         {},
         {}},
        {"nothing changed", {{"a", "1"}, {"b", "2"}}, {{"a", "1"}, {"b", "2"}}, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        ConversationBlockList list;
        list.apply(variants(c.from));
        ListWatch watch(list);
        // Taken between the two lists: the watch has numbered the rows of the first one, and
        // nothing has been inserted since.
        const auto before = watch.madeByID();
        list.apply(variants(c.to));
        const QStringList wanted = wantedRows(c.to);
        EXPECT_EQ(watch.held(), wanted) << c.what;
        // The list may hold the right rows and still have announced them wrongly, for example at
        // rows counted before an earlier insert. Only the replayed copy shows that.
        EXPECT_EQ(watch.replayed(), wanted) << c.what << ": the signals tell what changed";
        EXPECT_EQ(watch.resets, 0) << c.what;
        EXPECT_EQ(watch.inserted, c.inserted) << c.what;
        EXPECT_EQ(watch.removed, c.removed) << c.what;
        EXPECT_EQ(watch.changed, c.changed) << c.what;
        EXPECT_EQ(watch.remade(before), c.remade) << c.what;
        EXPECT_EQ(list.count(), wanted.size()) << c.what;
    }
}

TEST(BlockList, replacesTheRowsOfARangeLeavingTheOthersAlone) {
    struct Case {
        const char* what;
        Rows from;
        // The range is given in rows as they stand before the change. A count of 0 replaces
        // nothing and inserts ahead of this row.
        int first;
        int count;
        Rows to;
        // Written out by hand, since the outcome depends on the rows outside the range as well as
        // on the new ones.
        QStringList wanted;
        QStringList inserted;
        QStringList removed;
        QStringList changed;
    };
    // Ids are matched within the range, so a block listed there again keeps its row. With rows 1
    // to 1 replaced, "a" is refused because row 0 holds it outside the range, and the second "x"
    // because the first came before it; "x:5" stays. A range from row 1 of a one-row list has
    // nothing to replace whatever its count, so "b" is appended.
    const std::vector<Case> cases{
        {"the last block grown and one after it",
         {{"a", "1"}, {"b", "2"}, {"c", "3"}},
         2,
         1,
         {{"c", "3+"}, {"d", "4"}},
         {"a:1", "b:2", "c:3+", "d:4"},
         {"d"},
         {},
         {"c"}},
        {"an older page in front",
         {{"a", "1"}, {"b", "2"}},
         0,
         0,
         {{"y", "0"}, {"z", "0"}},
         {"y:0", "z:0", "a:1", "b:2"},
         {"y", "z"},
         {},
         {}},
        {"the first turn built again from fewer entries",
         {{"a", "1"}, {"b", "2"}, {"c", "3"}},
         0,
         2,
         {{"b", "2-"}},
         {"b:2-", "c:3"},
         {},
         {"a"},
         {"b"}},
        {"blocks in the range swap places",
         {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}},
         1,
         2,
         {{"c", "3"}, {"b", "2"}},
         {"a:1", "c:3", "b:2", "d:4"},
         {"c"},
         {"c"},
         {}},
        {"an id listed outside the range, or twice, is left out",
         {{"a", "1"}, {"b", "2"}, {"c", "3"}},
         1,
         1,
         {{"a", "other"}, {"b", "2+"}, {"x", "5"}, {"x", "6"}},
         {"a:1", "b:2+", "x:5", "c:3"},
         {"x"},
         {},
         {"b"}},
        {"a range past the end is cut at it",
         {{"a", "1"}},
         1,
         5,
         {{"b", "2"}},
         {"a:1", "b:2"},
         {"b"},
         {},
         {}},
    };
    for (const Case& c : cases) {
        ConversationBlockList list;
        list.apply(variants(c.from));
        ListWatch watch(list);
        std::vector<ConversationBlockList::Row> rows;
        for (const auto& [id, text] : c.to) {
            // The id goes in twice, beside the block and inside it, and the two have to agree.
            rows.push_back({id, row(id, text)});
        }
        list.replace(c.first, c.count, std::move(rows));
        EXPECT_EQ(watch.held(), c.wanted) << c.what;
        EXPECT_EQ(watch.replayed(), c.wanted) << c.what << ": the signals tell what changed";
        EXPECT_EQ(watch.inserted, c.inserted) << c.what;
        EXPECT_EQ(watch.removed, c.removed) << c.what;
        EXPECT_EQ(watch.changed, c.changed) << c.what;
        // The id is what stands before the first colon of "id:text". This checks the lookup by id,
        // which could go stale while the rows themselves are right.
        for (const QString& shown : c.wanted) {
            EXPECT_TRUE(list.holds(shown.section(':', 0, 0)))
                << c.what << ": " << shown.toStdString();
        }
        for (const QString& gone : watch.removed) {
            // A removed id may be held again: in the swap "c" is taken out and comes back, so it
            // is both in removed and in wanted. "a" in the rebuilt first turn is only removed, and
            // the lookup must have forgotten it. The search finds text anywhere in an entry, which
            // works here because neither ids nor texts contain another id with a colon.
            EXPECT_EQ(list.holds(gone), c.wanted.filter(gone + ":").size() > 0) << c.what;
        }
    }
}

TEST(BlockSpans, coverEveryBlockThatChangedAndPassOverTheRest) {
    using conversation::BlockSpan;
    using Stamps = std::vector<std::uint64_t>;
    struct Case {
        const char* what;
        // One number for each block on show, in order. A number found in both lists means the same
        // block, unchanged.
        Stamps listed;
        Stamps built;
        // Each span is listed from, listed to, built from, built to, the ends not included. {2, 3,
        // 2, 4} puts built blocks 2 and 3 in place of listed block 2. An empty first half inserts,
        // as {0, 0, 0, 2} does, and an empty second half removes. A span may take in unchanged
        // blocks lying between changed ones: {3, 6, 2, 5} covers block 5 although it stayed.
        std::vector<BlockSpan> spans;
    };
    // Stamps above 100 are blocks built again.
    const std::vector<Case> cases{
        {"nothing changed", {1, 2, 3}, {1, 2, 3}, {}},
        {"the last block built again and one after it",
         {1, 2, 3},
         {1, 2, 101, 102},
         {{2, 3, 2, 4}}},
        {"an older page in front", {1, 2, 3}, {101, 102, 1, 2, 3}, {{0, 0, 0, 2}}},
        {"the oldest turn let go of while the last grew",
         {1, 2, 3, 4, 5, 6},
         {101, 3, 4, 5, 102, 103},
         {{0, 2, 0, 1}, {5, 6, 4, 6}}},
        {"the oldest blocks let go of, none built again, while the last grew",
         {1, 2, 3, 4, 5},
         {3, 4, 101},
         {{0, 2, 0, 0}, {4, 5, 2, 3}}},
        {"a block in the middle built again as well",
         {1, 2, 3, 4, 5, 6},
         {101, 3, 102, 5, 103},
         {{0, 2, 0, 1}, {3, 6, 2, 5}}},
        {"everything built again", {1, 2}, {101, 102, 103}, {{0, 2, 0, 3}}},
        {"the first list", {}, {101, 102}, {{0, 0, 0, 2}}},
        {"emptied", {1, 2}, {}, {{0, 2, 0, 0}}},
        {"a block said to have stayed is not listed", {1, 2, 5}, {101, 3, 102}, {{0, 3, 0, 3}}},
    };
    for (const Case& c : cases) {
        const auto spans = conversation::changedBlockSpans(c.listed, c.built);
        EXPECT_EQ(spans, c.spans) << c.what;
        // Outside the spans the same blocks, in the same order; the spans in
        // order, the built blocks they hold replacing the listed ones give
        // the blocks built.
        Stamps rebuilt;
        // How far each list has been dealt with. Both move to the end of a span together, so what
        // lies between them and the next span is the unchanged stretch.
        std::size_t listedAt = 0;
        std::size_t builtAt = 0;
        for (const BlockSpan& span : spans) {
            // These are asserts because the copies below form iterators from the numbers: a span
            // that runs backwards or overlaps the one before has to end the test first.
            ASSERT_LE(listedAt, span.oldFrom) << c.what;
            ASSERT_LE(span.oldFrom, span.oldTo) << c.what;
            // An unchanged stretch must be equally long on both sides. For {0, 2, 0, 1} followed
            // by {5, 6, 4, 6} that is 5 - 2 = 3 and 4 - 1 = 3. The numbers are unsigned, so a
            // built side going backwards wraps to a huge value and fails here too.
            ASSERT_EQ(span.oldFrom - listedAt, span.newFrom - builtAt) << c.what;
            // Taken from the listed blocks, not the built ones, so that a changed block the spans
            // passed over shows up as a difference at the end.
            rebuilt.insert(rebuilt.end(), c.listed.begin() + std::ptrdiff_t(listedAt),
                           c.listed.begin() + std::ptrdiff_t(span.oldFrom));
            rebuilt.insert(rebuilt.end(), c.built.begin() + std::ptrdiff_t(span.newFrom),
                           c.built.begin() + std::ptrdiff_t(span.newTo));
            listedAt = span.oldTo;
            builtAt = span.newTo;
        }
        // The stretch after the last span, or the whole list when there are no spans.
        rebuilt.insert(rebuilt.end(), c.listed.begin() + std::ptrdiff_t(listedAt), c.listed.end());
        EXPECT_EQ(rebuilt, c.built) << c.what;
    }
}

// The folder's last part, "shop", is the name the header tests expect, and the start of 1000 is
// the one the dock test counts from. The terminal has no name until a test sets one.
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
    // Set before the copies below are made, so the sessions with a box answer in xterm as well.
    idle.terminal.appName = "xterm";
    Session asking = session("claude:2", testing::permissionStatus());
    Session failed = session("claude:3", SessionStatus::failed(HostFailure{}));
    Session boxed = idle;
    boxed.nextStep = NextStepBox{};
    boxed.nextStep->ask = "Ship it?";
    Session emptyBox = idle;
    // A box that is there but asks nothing must not bring up the card; the session is then treated
    // like any idle one.
    emptyBox.nextStep = NextStepBox{};
    Session herdr = session("herdr:7", SessionStatus{SessionStatus::Idle{}});
    Session herdrAsking = session("herdr:8", testing::questionStatus());
    Session remote = session("remote:box:1", SessionStatus{SessionStatus::Idle{}});
    remote.machine = "box";
    Session codex = session("codex:1", SessionStatus{SessionStatus::Idle{}}, AgentKind::codex);

    DockSurroundings none;
    // The present is 60 s after the start, and the hub's age below is counted back from it.
    none.now = start.adding(60);
    DockSurroundings live = none;
    live.hasLiveState = true;
    DockSurroundings off = none;
    off.setupExists = true;
    off.switchOn = false;
    DockSurroundings offEarly = off;
    // The hub is 5 s old here and 8 s old in the next one. The younger one gets the plain hint
    // without the mention of Settings; the older one gets it, and so does a hub with no start
    // time.
    offEarly.hubStartedAt = start.adding(55);
    DockSurroundings offAtEight = off;
    offAtEight.hubStartedAt = start.adding(52);
    DockSurroundings unreachable = off;
    // With the switch on, the problem's own text takes the place of the hint about the terminal.
    unreachable.switchOn = true;
    unreachable.reachProblem = "Update Claude Code to reply from the notch.";

    using K = DockChoice::Kind;
    struct Case {
        const char* what;
        // Held by reference, as are the surroundings, so the cases may only name the locals above;
        // a session made inside the table would be gone before the loop reads it.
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
        // The cases also settle which rule wins. A question or failure brings the card before
        // anything else, even for herdr, which otherwise shows no dock at all. The switch being
        // off adds the Settings hint for the Claude Code session on this machine, but not for the
        // remote or the Codex one.
        EXPECT_EQ(Dock::kind(c.session, c.around), c.expected) << c.what;
    }
}

TEST(HeaderText, subtitleAndTitle) {
    Session shop = session("codex:1", SessionStatus{SessionStatus::Idle{}}, AgentKind::codex);
    shop.gitBranch = "main";
    shop.terminal.appName = "xterm";
    EXPECT_EQ(Header::subtitle(shop, true), "shop · main · Codex in xterm");
    // The flag alone decides here: the session still has its branch, and the subtitle leaves it
    // out.
    EXPECT_EQ(Header::subtitle(shop, false), "shop · Codex in xterm");
    // An empty branch counts as none even when branches are asked for, so no bare separator is
    // left; without a terminal name the " in ..." part goes as well.
    shop.gitBranch = "";
    shop.terminal.appName.reset();
    EXPECT_EQ(Header::subtitle(shop, true), "shop · Codex");

    Session nowhere = session("claude:1", SessionStatus{SessionStatus::Idle{}});
    // This folder value adds no folder part to the subtitle, and the detected name stands in for
    // the agent's own.
    nowhere.cwd = "unknown";
    nowhere.detectedName = "Claude Desktop";
    nowhere.gitBranch = "main";
    EXPECT_EQ(Header::subtitle(nowhere, true), "main · Claude Desktop");
    // Without a folder the session is compared under "No folder", so another one of that name
    // makes the title spell out more, just as a shared real folder does.
    EXPECT_NE(Header::title(nowhere, {"No folder"}), Header::title(nowhere, {}))
        << "disambiguated under the folder name \"No folder\"";
    Session unique = session("claude:2", SessionStatus{SessionStatus::Idle{}});
    // The names passed in are those to be told apart from: "other" does not clash with "shop" and
    // the short title is enough, while "shop" does and asks for the longer one.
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
        // No value means the page leaves the press alone. The number beside Option is the digit
        // pressed.
        M expected;
    };
    // Control changes what most keys do: Up goes from one line to the oldest entry, and Return
    // does nothing without it. Escape and Page Down do the same with or without it. The keypad
    // modifier must not get in the way, so Enter with Control and 9 from the keypad still count.
    // Options run from 1 to 9 without Control; 0 is none, and Shift with 1 arrives as "!" and is
    // not taken.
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
        // Each press is tried again with editing on, where not even Escape or Control with Return
        // is mapped.
        EXPECT_EQ(K::map(c.key, c.modifiers, c.text, true), std::nullopt)
            << "editing takes nothing";
    }
}

}  // namespace
}  // namespace brimlatch
