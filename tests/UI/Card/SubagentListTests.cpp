// The rows of a card's helper list: three at most, labels by the naming
// rules, what each helper does or that it waits for an answer.
#include "UI/Card/SubagentListModel.hpp"

#include <gtest/gtest.h>

using namespace brimlatch;
using namespace brimlatch::card;

namespace {

// The number has no default, so each run states whether it has one; activity and job may be left
// out.
SubagentRun run(std::string id, std::string name, std::optional<std::int64_t> number,
                std::optional<std::string> activity = std::nullopt,
                std::optional<std::string> job = std::nullopt) {
    SubagentRun made;
    made.id = std::move(id);
    made.name = std::move(name);
    made.number = number;
    made.activity = std::move(activity);
    made.job = std::move(job);
    return made;
}

TEST(SubagentList, rows) {
    using Row = SubagentListModel::Row;
    // Five runs for three places: "d" and "e" are cut off. "c" has a job, which is trimmed and
    // replaces its name as the label, and no activity, so its note stays empty.
    const std::vector<SubagentRun> running{
        run("a", "Explore", 1, "Reading src"),
        run("b", "Explore", 2, "Searching"),
        run("c", "general-purpose", 1, std::nullopt, "  Review the diff\n"),
        run("d", "Plan", 1),
        run("e", "plan", 1),
    };
    const std::vector<Row> expected{
        {"a", "Explorer 1", "· Reading src", false, false},
        {"b", "Explorer 2", "· Waiting for your answer", true, true},
        {"c", "Review the diff", "", false, false},
    };
    // "b" both asks and is lit, so its two flags are set and the waiting note takes the place of
    // "Searching". "zz" matches no run and adds nothing.
    EXPECT_EQ(SubagentListModel::rows(running, {"b", "zz"}, "b"), expected);
    EXPECT_TRUE(SubagentListModel::rows({}, {}, "").empty());
}

TEST(SubagentList, theModelTakesNoRoomWhenEmptyAndSummarisesTheRest) {
    SubagentListModel model;
    EXPECT_TRUE(model.isEmpty());
    EXPECT_TRUE(model.summaryText().isEmpty());
    // A finished helper alone is enough to make the list take room, though it yields a summary and
    // no row.
    model.setDone(1);
    EXPECT_FALSE(model.isEmpty());
    EXPECT_EQ(model.summaryText(), "1 helper done");
    EXPECT_TRUE(model.rowsValue().isEmpty());

    // Four running and one done make five: three get rows, so the summary says "+1 more" and "1 of
    // 5 done". The maps may leave out number, activity and job.
    model.setRunningValue({
        QVariantMap{{"id", "a"}, {"name", "Explore"}, {"number", 1}, {"activity", "Reading"}},
        QVariantMap{{"id", "b"}, {"name", "db_Migrator"}},
        QVariantMap{{"id", "c"}, {"name", "x"}, {"job", "Check"}},
        QVariantMap{{"id", "d"}, {"name", "y"}},
    });
    model.setAsking({"a"});
    model.setLit("c");
    EXPECT_EQ(model.summaryText(), "+1 more · 1 of 5 done");
    const QVariantList rows = model.rowsValue();
    ASSERT_EQ(rows.size(), 3);
    // The only "Explore" running drops its number, while the two in the test above show 1 and 2.
    EXPECT_EQ(rows[0].toMap().value("label"), "Explorer");
    EXPECT_EQ(rows[0].toMap().value("note"), "· Waiting for your answer");
    EXPECT_TRUE(rows[0].toMap().value("asking").toBool());
    EXPECT_EQ(rows[1].toMap().value("label"), "Db Migrator");
    EXPECT_TRUE(rows[2].toMap().value("lit").toBool());
    // The running value still holds the run that got no row, and the number its label leaves out.
    EXPECT_EQ(model.runningValue().size(), 4);
    EXPECT_EQ(model.runningValue()[0].toMap().value("number").toLongLong(), 1);
}

}  // namespace
