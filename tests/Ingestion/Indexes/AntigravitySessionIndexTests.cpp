/*
 * Checks how session titles are read from the summaries value in a state database, and how that
 * database is located. The fixtures work from the inside out: conversation entries are encoded as
 * protobuf, joined and base64-encoded by one helper, then stored in a real SQLite file by another.
 * The parsing tests hand the encoded text straight to the index. The location tests build
 * databases under a temporary home and compare which path is chosen as more candidates come to
 * exist.
 */
#include "Ingestion/Indexes/AntigravitySessionIndex.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "tests/Support/ProtobufFixture.hpp"
#include "tests/Support/ScopedEnvironment.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

namespace fs = std::filesystem;
namespace pb = testing::protobuf;
using Summary = AntigravitySessionIndex::Summary;

/// A summaries value holding these entries.
std::string value(std::initializer_list<std::string> entries) {
    // Each entry is written as another occurrence of field 1, which is how protobuf lays out a
    // repeated message, and base64 is applied once over the joined bytes.
    std::string bytes;
    for (const auto& entry : entries) {
        bytes += pb::bytesField(1, entry);
    }
    return pb::base64(bytes);
}

// Returns void because ASSERT_EQ leaves the function with a plain return. The parent folders must
// exist first, as SQLite creates the file but not its directories.
void writeStateDatabase(const fs::path& path, const std::string& summaries) {
    fs::create_directories(path.parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO ItemTable VALUES (?, ?)", -1, &statement, nullptr);
    // SQLITE_STATIC is enough for a literal, which outlives the statement; the summaries below are
    // bound with SQLITE_TRANSIENT so that SQLite takes its own copy.
    sqlite3_bind_text(statement, 1, "antigravityUnifiedStateSync.trajectorySummaries", -1,
                      SQLITE_STATIC);
    sqlite3_bind_text(statement, 2, summaries.c_str(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

TEST(AntigravitySessionIndex, newestTimestampChoosesTheTitle) {
    struct Case {
        std::initializer_list<uint64_t> first;
        std::initializer_list<uint64_t> second;
        const char* title;
    };
    // Equal timestamps keep the earlier entry, as 200 against 200 gives "first", but when neither
    // entry has one the later entry wins. Any timestamp beats none, wherever it stands. With {300,
    // 50} the entry counts as 300, since 50 would have lost to 200.
    const Case cases[] = {
        {{100}, {200}, "second"},    {{200}, {200}, "first"}, {{}, {}, "second"},
        {{300, 50}, {200}, "first"}, {{}, {1}, "second"},     {{1}, {}, "first"},
    };
    for (const auto& c : cases) {
        auto text = value({pb::conversationEntry("conv-1", "first", c.first),
                           pb::conversationEntry("conv-2", "second", c.second)});
        EXPECT_EQ(AntigravitySessionIndex::latestTitle(text), c.title);
    }
    EXPECT_EQ(AntigravitySessionIndex::latestTitle(value({})), std::nullopt);
}

TEST(AntigravitySessionIndex, placeholderAndBlankTitlesAreSkipped) {
    const std::string id = "a1b2c3d4-e5f6";
    // The placeholder forms carry the first eight characters of the identifier, here a1b2c3d4. The
    // entry bearing them has timestamp 9 against 5, so "Earlier work" can win only if the newer
    // entry is skipped.
    for (std::string placeholder :
         {"New Conversation", "Conversation a1b2c3d4", "Conversation (Dec 14) a1b2c3d4", "  \n "}) {
        auto text = value({pb::conversationEntry("real", "Earlier work", {5}),
                           pb::conversationEntry(id, placeholder, {9})});
        EXPECT_EQ(AntigravitySessionIndex::latestTitle(text), "Earlier work") << placeholder;
    }
    // Near misses that stay real titles: a lower-case month, a one-digit day, seven identifier
    // characters instead of eight, and one character too many at the end.
    for (std::string kept : {"Conversation (dec 14) a1b2c3d4", "Conversation (Dec 1) a1b2c3d4",
                             "Conversation a1b2c3d", "Conversation (Dec 14) a1b2c3d4e"}) {
        EXPECT_FALSE(AntigravitySessionIndex::isPlaceholderTitle(kept, id)) << kept;
    }
    // The identifier's prefix is text, never a pattern.
    EXPECT_FALSE(AntigravitySessionIndex::isPlaceholderTitle("Conversation (Dec 14) ab", "a."));
    // An identifier shorter than eight characters is used whole. Read as a pattern, its dot would
    // also have matched the "ab" above.
    EXPECT_TRUE(AntigravitySessionIndex::isPlaceholderTitle("Conversation (Dec 14) a.", "a."));
}

TEST(AntigravitySessionIndex, damagedEntriesAndValuesYieldWhatWasWhole) {
    std::string good1 = pb::conversationEntry("c1", "One", {1});
    std::string good2 = pb::conversationEntry("c2", " Two\n", {2});
    std::string third = pb::bytesField(1, pb::conversationEntry("c3", "Three", {3}));
    // Dropping four bytes leaves the third entry's length prefix promising more than remains, so
    // the walk stops there and keeps the two entries before it.
    std::string bytes =
        pb::bytesField(1, good1) + pb::bytesField(1, good2) + third.substr(0, third.size() - 4);
    EXPECT_EQ(AntigravitySessionIndex::parseSummaries(pb::base64(bytes)),
              (std::vector<Summary>{{"c1", "One", 1}, {"c2", "Two", 2}}));

    // Each of these four breaks a different layer: no identifier, no summary, an inner text that
    // is not base64, and a title that is not UTF-8. The sound entry comes last to show that a bad
    // one is passed over without ending the walk.
    std::string withoutIdentifier =
        pb::bytesField(2, pb::bytesField(1, pb::base64(pb::bytesField(1, "T"))));
    std::string withoutSummary = pb::bytesField(1, "c4");
    std::string badInner = pb::bytesField(1, "c5") + pb::bytesField(2, pb::bytesField(1, "!!!!"));
    std::string badUTF8 = pb::conversationEntry("c6", "\xff\xfe", {});
    EXPECT_EQ(AntigravitySessionIndex::parseSummaries(
                  value({withoutIdentifier, withoutSummary, badInner, badUTF8, good1})),
              (std::vector<Summary>{{"c1", "One", 1}}));

    // A first field of wire type 0 ends the walk before anything is read.
    std::string varintFirst = pb::varintField(1, 5) + pb::bytesField(1, good1);
    EXPECT_TRUE(AntigravitySessionIndex::parseSummaries(pb::base64(varintFirst)).empty());
    EXPECT_TRUE(AntigravitySessionIndex::parseSummaries("not base64 at all!").empty());
    // Even a single trailing newline makes the whole value unreadable, so readSummariesValue has
    // to return the text without one.
    EXPECT_TRUE(AntigravitySessionIndex::parseSummaries(value({good1}) + "\n").empty());
}

TEST(AntigravitySessionIndex, timestampsPastTheSignedRangeAreHeldAtItsTop) {
    // ~0ull is 2^64 - 1. Converted straight to int64_t it would become -1 and rank as the oldest
    // entry, so it is held at 2^63 - 1 instead.
    auto text = value({pb::conversationEntry("c1", "Huge", {~0ull})});
    auto summaries = AntigravitySessionIndex::parseSummaries(text);
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(summaries[0].timestamp, std::numeric_limits<int64_t>::max());
}

TEST(AntigravitySessionIndex, stateDatabaseIsFoundAndReadWithTheRealTool) {
    testing::TempHome home;
    EXPECT_EQ(AntigravitySessionIndex::firstExistingStateDB(), std::nullopt);
    const std::string text = value({pb::conversationEntry("c1", "Ship it", {4})});
    auto ide = home / "Library/Application Support/Antigravity IDE/User/globalStorage/state.vscdb";
    writeStateDatabase(ide, text);
    EXPECT_EQ(AntigravitySessionIndex::firstExistingStateDB(), ide);
    EXPECT_EQ(AntigravitySessionIndex::readSummariesValue(ide), text) << "without its newline";
    EXPECT_EQ(
        AntigravitySessionIndex::latestTitle(*AntigravitySessionIndex::readSummariesValue(ide)),
        "Ship it");

    // The "Antigravity IDE" database is still in place, so this shows that the plain "Antigravity"
    // folder is tried before it. The choice goes by the file's existence: it is returned although
    // no summaries value can be read from it.
    auto first = home / "Library/Application Support/Antigravity/User/globalStorage/state.vscdb";
    writeStateDatabase(first, "");
    EXPECT_EQ(AntigravitySessionIndex::firstExistingStateDB(), first);
    EXPECT_EQ(AntigravitySessionIndex::readSummariesValue(first), std::nullopt);
    EXPECT_EQ(AntigravitySessionIndex::readSummariesValue(home / "missing.vscdb"), std::nullopt);
}

TEST(AntigravitySessionIndex, stateDatabaseIsFoundInTheXDGConfigurationFolder) {
    testing::TempHome home;
    testing::ScopedEnvironment environment;
    // A value inherited from the machine running the test would otherwise decide the first
    // expectation.
    environment.unset("XDG_CONFIG_HOME");
    const auto inFolder = [](const fs::path& base, const char* name) {
        return base / name / "User/globalStorage/state.vscdb";
    };
    auto mac = inFolder(home / "Library/Application Support", "Antigravity");
    writeStateDatabase(mac, "");
    auto config = inFolder(home / ".config", "Antigravity");
    writeStateDatabase(config, "");
    EXPECT_EQ(AntigravitySessionIndex::firstExistingStateDB(), config)
        << "Linux's own folder first";

    // The folder name is lower case here, and both earlier databases remain, so an absolute
    // XDG_CONFIG_HOME is shown to outrank them.
    auto xdg = inFolder(home / "xdg", "antigravity");
    writeStateDatabase(xdg, "");
    environment.set("XDG_CONFIG_HOME", (home / "xdg").string());
    EXPECT_EQ(AntigravitySessionIndex::firstExistingStateDB(), xdg);
    environment.set("XDG_CONFIG_HOME", "xdg");
    EXPECT_EQ(AntigravitySessionIndex::firstExistingStateDB(), config)
        << "a relative one is ignored";
}

}  // namespace
}  // namespace brimlatch
