// The detector's scan cycle on the test main actor's virtual clock: when
// scans start, that they never overlap, and what they hand on.
#include "Adapters/Fallback/FallbackDetector.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <future>

#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/ProtobufFixture.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

using namespace std::chrono_literals;
using Detected = FallbackDetector::DetectedProcess;

/// Counts how often the desktop's list is read: once per scan that starts.
class CountingApplications : public RunningApplications {
  public:
    // The list is fixed for the object's life, so repeated scans differ only in the count.
    explicit CountingApplications(std::vector<RunningApplication> list = {})
        : list_(std::move(list)) {}
    std::vector<RunningApplication> list() override {
        // Tests compare this count directly after start() or advance(), without waiting for
        // findings, so it shows scans that began rather than scans that finished.
        ++reads;
        return list_;
    }
    int reads = 0;

  private:
    std::vector<RunningApplication> list_;
};

// One call of the detector's Apply callback, with the applications cut down to their ids for easy
// comparison.
struct Handed {
    std::vector<Detected> processes;
    std::vector<std::string> appIDs;
    FallbackDetector::AppTitles titles;
};

class FallbackDetectorCycle : public ::testing::Test {
  protected:
    // The callback holds a bare pointer to the fixture. That holds up because each detector is a
    // local of a test body and is destroyed before the fixture.
    FallbackDetector::Apply recorder() {
        return [this](const auto& processes, const auto& apps, const auto& titles) {
            Handed handed{processes, {}, titles};
            for (const auto& app : apps) {
                handed.appIDs.push_back(app.id);
            }
            // `this->` is needed: the local variable of the same name hides the member.
            this->handed.push_back(std::move(handed));
        };
    }

    /// Runs posted work until `count` findings have been handed on.
    void awaitFindings(std::size_t count) {
        // A round of posted work need not bring a finding, hence the loop. A failed ASSERT leaves
        // only this helper, not the test, so tests check the size again before they index
        // `handed`.
        while (handed.size() < count) {
            ASSERT_TRUE(actor.waitForPosted(10s));
        }
    }

    // Declared first, so it exists before the other members and outlives them.
    testing::ManualMainActor actor;
    std::shared_ptr<CountingApplications> applications = std::make_shared<CountingApplications>();
    std::vector<Handed> handed;
    const std::vector<Detected> agents = {{41, "pts/2", "aider"}};
    FallbackDetector::ProcessScanner fixedScanner = [this] { return agents; };
};

TEST_F(FallbackDetectorCycle, scansAtOnceThenEveryFifteenSeconds) {
    FallbackDetector detector(applications, recorder(), fixedScanner);
    detector.start();
    // The applications are read inside start() itself, while the process scan is still open until
    // its findings have been handed on.
    EXPECT_EQ(applications->reads, 1);
    EXPECT_TRUE(detector.isScanning());
    awaitFindings(1);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].processes, agents);
    EXPECT_FALSE(detector.isScanning());

    // 14 s is one short of the interval; the next second completes 15 s and starts the second
    // scan.
    actor.advance(14s);
    EXPECT_EQ(applications->reads, 1);
    actor.advance(1s);
    EXPECT_EQ(applications->reads, 2);
    awaitFindings(2);
    EXPECT_EQ(handed.size(), 2u);
}

TEST_F(FallbackDetectorCycle, timerFiringDuringAScanStartsNothing) {
    // A gate for the scanner: it blocks until the promise is set, which keeps the scan open for as
    // long as the test wants. The lambda holds its own copy of the shared future.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    FallbackDetector detector(applications, recorder(), [&, released] {
        released.wait();
        return agents;
    });
    detector.start();
    // These firings, at 15 s and 30 s, both meet the blocked scan. The timer itself keeps running,
    // so the firing at 45 s below starts scan number two.
    actor.advance(15s);
    actor.advance(15s);
    EXPECT_EQ(applications->reads, 1) << "firings while ps runs are dropped, not queued";
    release.set_value();
    awaitFindings(1);
    EXPECT_EQ(handed.size(), 1u);
    actor.advance(15s);
    EXPECT_EQ(applications->reads, 2);
    awaitFindings(2);
}

TEST_F(FallbackDetectorCycle, stoppedDetectorScansNoMoreButFinishesTheScanUnderWay) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    FallbackDetector detector(applications, recorder(), [&, released] {
        released.wait();
        return agents;
    });
    detector.start();
    // The scanner is still blocked here, so the stop lands in the middle of a scan; its findings
    // must arrive all the same.
    detector.stop();
    release.set_value();
    awaitFindings(1);
    EXPECT_EQ(handed.size(), 1u);
    // Long enough for four firings, had the timer survived stop().
    actor.advance(60s);
    EXPECT_EQ(applications->reads, 1);
    EXPECT_EQ(actor.activeTimerCount(), 0u);
}

TEST_F(FallbackDetectorCycle, findingsArrivingAfterTheDetectorIsGoneAreDropped) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    {
        FallbackDetector detector(applications, recorder(), [&, released] {
            released.wait();
            return agents;
        });
        detector.start();
        // Must come before the closing brace: the destructor waits for the scan, and a scanner
        // still blocked on the gate would never let it finish.
        release.set_value();
    }  // waits for the scan; its findings are posted to a detector that is gone
    // Runs the findings that were posted before the detector went away; they must not reach the
    // recorder.
    actor.runPending();
    EXPECT_TRUE(handed.empty());
    EXPECT_EQ(actor.activeTimerCount(), 0u);
}

TEST_F(FallbackDetectorCycle, antigravityTitleIsReadOffTheMainThreadAndHandedOn) {
    testing::TempHome home;
    auto db = home / "Library/Application Support/Antigravity/User/globalStorage/state.vscdb";
    std::filesystem::create_directories(db.parent_path());
    namespace pb = testing::protobuf;
    // The stored value is base64 text around a protobuf message whose field 1 holds one
    // conversation entry. The title in that entry is what the detector has to dig out.
    std::string value = pb::base64(
        pb::bytesField(1, pb::conversationEntry("0123456789", "Fix the flaky test", {7})));
    sqlite3* connection = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &connection), SQLITE_OK);
    std::string sql =
        "CREATE TABLE ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB);"
        "INSERT INTO ItemTable VALUES ('antigravityUnifiedStateSync.trajectorySummaries', '" +
        value + "');";
    ASSERT_EQ(sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    // Closed before the detector starts, so the test holds no connection while the title is read.
    sqlite3_close(connection);

    // Zed is there for contrast: its id is handed on, but it adds no entry to the titles.
    auto desktop = std::make_shared<CountingApplications>(std::vector<RunningApplication>{
        {300, "dev.zed.Zed", "Zed", RunningApplication::ActivationPolicy::regular},
        {301, "Antigravity", "Antigravity", RunningApplication::ActivationPolicy::regular},
    });
    FallbackDetector detector(desktop, recorder(), fixedScanner);
    detector.start();
    awaitFindings(1);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].appIDs, (std::vector<std::string>{"zed", "antigravity"}));
    EXPECT_EQ(handed[0].titles,
              (FallbackDetector::AppTitles{{"antigravity", "Fix the flaky test"}}));
}

}  // namespace
}  // namespace brimlatch
