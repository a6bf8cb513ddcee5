/*
 * Checks that merging one file's added and removed counts into a list adds to the entry with the
 * same path or appends a new one, and that the JSON form needs its three members with the right
 * types.
 */
#include "Core/Session/FileChange.hpp"

#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "Core/Coding/Coding.hpp"

namespace brimlatch {
namespace {

using nlohmann::json;

TEST(FileChange, MergingAddsToTheSamePathInPlace) {
    std::vector<FileChange> files{{"a.txt", 1, 2}, {"b.txt", 3, 0}};
    auto merged = FileChange::merging({"a.txt", 10, 20}, files);
    // The counts add up to 1 + 10 = 11 and 2 + 20 = 22, and the entry keeps its place in the list.
    EXPECT_EQ(merged, (std::vector<FileChange>{{"a.txt", 11, 22}, {"b.txt", 3, 0}}));
    merged = FileChange::merging({"c.txt", 1, 1}, merged);
    EXPECT_EQ(merged.back(), (FileChange{"c.txt", 1, 1}));
    EXPECT_EQ(merged.size(), 3u);
    EXPECT_EQ(FileChange::merging({"x", 1, 0}, {}), (std::vector<FileChange>{{"x", 1, 0}}));
    // Paths compare exactly.
    EXPECT_EQ(FileChange::merging({"A.txt", 1, 0}, files).size(), 3u);
}

TEST(FileChange, MergingStopsAtTheEndsOfTheCountRange) {
    constexpr auto most = std::numeric_limits<std::int64_t>::max();
    constexpr auto least = std::numeric_limits<std::int64_t>::min();
    // Counts read from a saved file can already sit at the limit.
    auto merged = FileChange::merging({"a", 5, -5}, {{"a", most - 1, least + 1}});
    // Adding 5 to most - 1, or -5 to least + 1, would overflow a signed integer, which is
    // undefined behaviour, so the sums stop at the limits.
    EXPECT_EQ(merged, (std::vector<FileChange>{{"a", most, least}}));
}

TEST(FileChangeCoding, ThreeRequiredMembers) {
    FileChange change{"src/main.cpp", 12, -0};
    EXPECT_EQ(coding::encode(change).dump(), R"({"added":12,"path":"src/main.cpp","removed":0})");
    EXPECT_EQ(coding::decode<FileChange>(json::parse(coding::encode(change).dump())), change);
    // A missing count, a count sent as text and a null path are refused instead of being replaced
    // by defaults.
    for (const char* bad :
         {R"({"path": "a", "added": 1})", R"({"path": "a", "added": "1", "removed": 0})",
          R"({"path": null, "added": 1, "removed": 0})"}) {
        EXPECT_THROW(coding::decode<FileChange>(json::parse(bad)), DecodingError) << bad;
    }
}

}  // namespace
}  // namespace brimlatch
