/*
 * Checks when a privacy guard turns itself on and why, from three inputs: the user's switch,
 * display mirroring and screen sharing. Mirroring arrives through a callback of the fake displays,
 * while sharing is polled every 30 seconds, so tests must advance the clock before a change in
 * sharing shows. Switching the guard off during a detection sets an override that lasts until the
 * detections have ended. Further tests check which process names count as sharing, run real
 * processes under such names to exercise the process table, and count across threads under a
 * mutex.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <thread>

#include "Core/Runtime/Mutex.hpp"
#include "Core/Visibility/PrivacyGuard.hpp"
#include "Core/Visibility/QuietScene.hpp"
#include "Platform/Display/DisplayConfiguration.hpp"
#include "Platform/Processes/ProcessTable.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/TempHome.hpp"

// POSIX leaves it to the program to declare this variable; posix_spawn needs it below to pass the
// environment on.
extern char** environ;

using namespace brimlatch;
using namespace std::chrono_literals;

namespace {

// Displays set by the test. It holds a single observer, and the cleanup given to the Connection
// captures this object, so the fake has to outlive the guard that observes it. Tests get that by
// declaring it before the guard.
class FakeDisplays : public DisplayConfiguration {
  public:
    // Three cases matter: a list of displays, an empty list, and nullopt for a query that failed.
    std::optional<std::vector<DisplayID>> displays = std::vector<DisplayID>{1};
    std::set<DisplayID> mirrored;
    std::function<void()> onChange;

    std::optional<std::vector<DisplayID>> activeDisplays() const override { return displays; }
    bool isInMirrorSet(DisplayID display) const override { return mirrored.contains(display); }
    Connection observeChanges(std::function<void()> callback) override {
        onChange = std::move(callback);
        return Connection([this] { onChange = nullptr; });
    }
    void setMirroring(bool on) {
        // The set changes before the callback runs, because an observer that asks again from
        // inside the callback must find the new value.
        mirrored = on ? std::set<DisplayID>{1} : std::set<DisplayID>{};
        if (onChange)
            onChange();
    }
};

class PrivacyGuardTest : public ::testing::Test {
  protected:
    brimlatch::testing::ManualMainActor actor;
    UserDefaults defaults;
    FakeDisplays displays;
    bool sharing = false;
    int changes = 0;

    std::unique_ptr<PrivacyGuard> makeGuard() {
        auto guard =
            std::make_unique<PrivacyGuard>(defaults, &displays, [this] { return sharing; });
        // Attached after construction, so the change counts in the tests start at zero whatever
        // the constructor does.
        guard->onChange = [this] { ++changes; };
        return guard;
    }
};

}  // namespace

TEST_F(PrivacyGuardTest, FreshInstallSuppressesWhenMirroringAndStartsOff) {
    auto guard = makeGuard();
    EXPECT_TRUE(guard->suppressWhenMirroring());
    EXPECT_FALSE(guard->isActive());
    EXPECT_FALSE(guard->reason());
    // The fallback is true, so this passes when the constructor has stored false, not when the key
    // is missing.
    EXPECT_FALSE(defaults.boolean(PrivacyGuard::manualKey, true));
}

TEST_F(PrivacyGuardTest, ARelaunchStartsOffEvenWhenItWasOn) {
    defaults.setBoolean(PrivacyGuard::manualKey, true);
    defaults.setBoolean(PrivacyGuard::suppressWhenMirroringKey, false);
    auto guard = makeGuard();
    // The manual switch does not survive a relaunch, and the saved true is overwritten at once;
    // the mirroring preference is kept as saved.
    EXPECT_FALSE(guard->isManuallyOn());
    EXPECT_FALSE(guard->suppressWhenMirroring());
    EXPECT_FALSE(defaults.boolean(PrivacyGuard::manualKey, true));
}

TEST_F(PrivacyGuardTest, MirroringTurnsItOnOnceAndTheUsersOffHoldsUntilItEnds) {
    auto guard = makeGuard();
    displays.setMirroring(true);
    EXPECT_TRUE(guard->isActive());
    EXPECT_EQ(guard->reason(), PrivacyGuard::Reason::mirroring);
    EXPECT_EQ(changes, 1);

    guard->setActive(false);
    EXPECT_FALSE(guard->isActive());
    EXPECT_TRUE(guard->isMirroringOverridden());
    // The count goes from 1 to 3: a single setActive(false) can notify more than once, so
    // observers must not treat a notification as one change of the active state.
    EXPECT_EQ(changes, 3);

    // The end of mirroring clears the override; without that, the next mirroring would not turn
    // the guard on again.
    displays.setMirroring(false);
    EXPECT_FALSE(guard->isMirroringOverridden());
    displays.setMirroring(true);
    EXPECT_TRUE(guard->isActive());
}

TEST_F(PrivacyGuardTest, TheOverrideOutlivesMirroringWhileSharingGoesOn) {
    auto guard = makeGuard();
    displays.setMirroring(true);
    sharing = true;
    // Mirroring is reported at once, but sharing needs this step to the next poll.
    actor.advance(30s);
    EXPECT_EQ(guard->reason(), PrivacyGuard::Reason::mirroring);  // both: mirroring wins
    guard->setActive(false);
    // The override covers both detections. Dropping it here would turn the guard back on through
    // sharing, against the user's choice.
    displays.setMirroring(false);
    EXPECT_TRUE(guard->isMirroringOverridden());
    EXPECT_FALSE(guard->isActive());
    sharing = false;
    actor.advance(30s);
    EXPECT_FALSE(guard->isMirroringOverridden());
}

TEST_F(PrivacyGuardTest, WithoutTheAutomaticRuleDetectionsNeverActivate) {
    auto guard = makeGuard();
    guard->setSuppressWhenMirroring(false);
    EXPECT_FALSE(defaults.boolean(PrivacyGuard::suppressWhenMirroringKey, true));
    displays.setMirroring(true);
    sharing = true;
    actor.advance(30s);
    EXPECT_TRUE(guard->isMirroring());
    EXPECT_TRUE(guard->isScreenShared());
    EXPECT_FALSE(guard->isActive());
    // The detections are on but did not activate the guard, so switching off has nothing to
    // override and must not leave an override behind.
    guard->setActive(false);
    EXPECT_FALSE(guard->isMirroringOverridden());
}

TEST_F(PrivacyGuardTest, ManualModeWinsAndClearsTheOverride) {
    auto guard = makeGuard();
    displays.setMirroring(true);
    guard->setActive(false);
    ASSERT_TRUE(guard->isMirroringOverridden());
    guard->setActive(true);
    EXPECT_FALSE(guard->isMirroringOverridden());
    EXPECT_EQ(guard->reason(), PrivacyGuard::Reason::manual);
    EXPECT_TRUE(defaults.boolean(PrivacyGuard::manualKey));
}

TEST_F(PrivacyGuardTest, AssigningTheSameManualValueStillSavesAndNotifies) {
    auto guard = makeGuard();
    // The constructor has already written this key. Removing it makes the later hasValue check
    // prove a fresh write.
    defaults.remove(PrivacyGuard::manualKey);
    guard->setManuallyOn(false);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(defaults.hasValue(PrivacyGuard::manualKey));
}

TEST_F(PrivacyGuardTest, SharingIsCheckedEvery30Seconds) {
    int probes = 0;
    // Builds its own guard to count the probes.
    PrivacyGuard guard(defaults, &displays, [&] {
        ++probes;
        return sharing;
    });
    EXPECT_EQ(probes, 1);
    sharing = true;
    actor.advance(29s);
    EXPECT_FALSE(guard.isScreenShared());
    actor.advance(1s);
    EXPECT_TRUE(guard.isScreenShared());
    EXPECT_EQ(guard.reason(), PrivacyGuard::Reason::screenSharing);
    actor.advance(90s);
    // One probe at construction, one at 30 seconds, then three more at 60, 90 and 120 make five.
    EXPECT_EQ(probes, 5);
}

TEST_F(PrivacyGuardTest, FailedDisplayQueriesChangeNothing) {
    auto guard = makeGuard();
    // Display 1 is marked as mirrored, so a guard that ignored the failed or empty list and asked
    // about it anyway would turn on.
    displays.mirrored = {1};
    displays.displays = std::nullopt;
    guard->refreshMirroring();
    EXPECT_FALSE(guard->isMirroring());
    displays.displays = std::vector<DisplayID>{};
    guard->refreshMirroring();
    EXPECT_FALSE(guard->isMirroring());
    EXPECT_EQ(changes, 0);
}

TEST_F(PrivacyGuardTest, TheStandInDisplayConfigurationIsUnavailable) {
    PrivacyGuard guard(defaults, nullptr, [] { return false; });
    EXPECT_FALSE(DisplayConfiguration::current().activeDisplays());
    EXPECT_FALSE(guard.isMirroring());
}

// Names match exactly, with case: "Screensharingd" fails although "screensharingd" passes. The
// kernel keeps 15 characters, so the 18 of "ScreensharingAgent" arrive as "ScreensharingAg".
// "ScreenSharingU" has 14 and so cannot be a cut name.
TEST(QuietScene, ScreenSharingNamesMatchWholeOrCutToTheCommandNameLimit) {
    EXPECT_TRUE(QuietScene::isScreenSharingProcess("screensharingd"));
    EXPECT_TRUE(QuietScene::isScreenSharingProcess("AppleVNCServer"));
    EXPECT_TRUE(QuietScene::isScreenSharingProcess("ScreensharingAg"));  // ScreensharingAgent cut
    EXPECT_TRUE(QuietScene::isScreenSharingProcess("ScreenSharingUI"));  // ScreenSharingUIAgent cut
    EXPECT_FALSE(QuietScene::isScreenSharingProcess("ScreenSharingU"));
    EXPECT_FALSE(QuietScene::isScreenSharingProcess("screensharing"));
    EXPECT_FALSE(QuietScene::isScreenSharingProcess("Screensharingd"));
}

TEST(QuietScene, OnlyProcessesThatLiveWhileTheScreenIsSharedOrRecordedCount) {
    // Command names as a Linux process table shows them.
    struct Case {
        const char* name;
        bool counts;
    };
    // Names as the kernel reports them, at most 15 characters, apart from the last recorder entry.
    // The false rows also guard against looser matching: "gtk-recordmydes" shares a stem with
    // "recordmydesktop" and must not count.
    const Case cases[] = {
        // Started to share the running display, gone when sharing stops.
        {"x11vnc", true},
        {"x0vncserver", true},
        {"wayvnc", true},
        {"krfb", true},
        // Recorders' capture processes, cut to the command name limit.
        {"recordmydesktop", true},
        {"gpu-screen-reco", true},
        {"wf-recorder", true},
        // Services and programs that run for hours while nothing is shown.
        {"xrdp", false},
        {"gnome-remote-de", false},
        {"vino-server", false},
        {"zoom", false},
        {"ZoomWebviewHost", false},
        {"teams-for-linux", false},
        {"skypeforlinux", false},
        {"jitsi-meet", false},
        {"obs", false},
        {"peek", false},
        {"kazam", false},
        {"kooha", false},
        {"simplescreenrec", false},
        {"vokoscreenNG", false},
        {"gtk-recordmydes", false},
        {"gpu-screen-recorder", false},  // never a command name: too long
        {"Xorg", false},
        {"pipewire", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuietScene::isScreenSharingProcess(c.name), c.counts) << c.name;
}

namespace {

// A real process with the given command name: /bin/sleep run through a link.
class NamedProcess {
  public:
    // Linux takes the command name from the last part of the path that was executed, here the
    // link's name, so sleep appears in the process table under the name given.
    NamedProcess(const std::filesystem::path& folder, const std::string& name) {
        auto link = folder / name;
        std::filesystem::create_symlink("/bin/sleep", link);
        std::string program = link.string();
        std::string seconds = "60";
        char* argv[] = {program.data(), seconds.data(), nullptr};
        // posix_spawn returns an error number instead of setting errno, and the pid is not to be
        // relied on after a failure, so it is reset.
        if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, environ) != 0)
            pid_ = -1;
    }
    // Waiting after the kill removes the zombie, which would otherwise stay in the process table
    // and could be seen by the next check. The test on the pid matters too: kill with -1 would
    // signal every process the user may signal.
    ~NamedProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0; }

  private:
    pid_t pid_ = -1;
};

bool listed(const std::string& name) {
    auto names = QuietScene::runningProcesses();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The child may not have its new name when posix_spawn returns, so this looks again every 10
// milliseconds, for about two seconds at most, with a last look at the end.
bool eventuallyListed(const std::string& name) {
    for (int i = 0; i < 200 && !listed(name); ++i)
        std::this_thread::sleep_for(10ms);
    return listed(name);
}

}  // namespace

// One test for every sharing program started here: the process table is the
// whole machine's, so a sharing program started by a test running beside this
// one would be seen too.
TEST(QuietScene, ARunningScreenSharingProcessIsFoundAtTheNextCheck) {
    struct Case {
        const char* program;
        const char* commandName;  // the kernel keeps 15 characters
    };
    for (const Case& c :
         {Case{"screensharingd", "screensharingd"}, Case{"ScreenSharingUIAgent", "ScreenSharingUI"},
          Case{"gpu-screen-recorder", "gpu-screen-reco"}}) {
        brimlatch::testing::ManualMainActor actor;
        brimlatch::testing::TempFolder folder;
        UserDefaults defaults;
        FakeDisplays displays;
        // No probe is passed, so the guard looks at the machine's real processes.
        PrivacyGuard guard(defaults, &displays);
        ASSERT_FALSE(guard.isScreenShared()) << c.program;
        // Declared last, so it is killed and reaped first at the end of the round. The next
        // round's check that nothing is shared depends on this.
        NamedProcess sharing(folder.path(), c.program);
        ASSERT_TRUE(sharing.started()) << c.program;
        // Must come before the clock moves: the guard polls once in those 30 seconds and would
        // miss a process that does not have its name yet.
        ASSERT_TRUE(eventuallyListed(c.commandName)) << c.program;
        actor.advance(30s);
        EXPECT_TRUE(guard.isScreenShared()) << c.program;
        EXPECT_TRUE(guard.isActive()) << c.program;
        EXPECT_EQ(guard.reason(), PrivacyGuard::Reason::screenSharing) << c.program;
    }
}

TEST(QuietScene, TheProcessTableListsRunningCommands) {
    brimlatch::testing::TempFolder folder;
    // Fourteen characters, so the name fits the kernel's limit uncut.
    NamedProcess daemon(folder.path(), "brimlatchprobe");
    ASSERT_TRUE(daemon.started());
    EXPECT_TRUE(eventuallyListed("brimlatchprobe"));
    EXPECT_TRUE(ProcessTable::commandNames(folder / "no-such-proc").empty());
}

TEST(Mutex, GuardsOneValueAcrossThreads) {
    Mutex<int> counter(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i)
                counter.withLock([](int& value) { ++value; });
        });
    }
    // Joining comes before the read and keeps the counter alive while threads use it. Four threads
    // of 1000 steps give 4000; unguarded increments could lose some.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter.value(), 4000);
    counter.setValue(7);
    // withLock hands back what the callable returns, 7 * 2 = 14.
    EXPECT_EQ(counter.withLock([](int& value) { return value * 2; }), 14);
}
