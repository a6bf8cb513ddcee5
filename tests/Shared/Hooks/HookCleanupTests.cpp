/*
 * Checks the cleanup that takes the app's hook handlers out of coding agents' configuration files
 * once the app is gone. One group covers the lock that serialises the work, the next the small
 * files that record where the app was and since when it is missing, and the next the decision that
 * uses both. The rest strip handlers, first from JSON values and then from real files, where bytes
 * outside the "hooks" member must survive. Tests that touch files create a TempHome before calling
 * HookCleanup, because its paths are resolved inside that home.
 */
#include "Shared/Hooks/HookCleanup.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "Shared/Files/ConfigFile.hpp"
#include "Shared/Paths/AppPaths.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/StrictJSONC.hpp"
#include "tests/Support/TempHome.hpp"
#include "tests/Support/Unprivileged.hpp"

namespace brimlatch {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::readFixture;
using testing::TempHome;
using testing::writeFixture;

// The path contains a space, so the command carries its own quotes. Those have to be escaped when
// it is put into JSON text, which is why the tests build such text with dump().
constexpr const char* ourCommand =
    "\"/home/u/Library/Application Support/Brimlatch/bin/spindrel\" --engine claude";
// Differs from ourCommand only in the product folder; handlers with either path have to be
// removed.
constexpr const char* formerCommand =
    "\"/home/u/Library/Application Support/Fernwick/bin/spindrel\" --engine claude";

/// Points every agent-folder variable into the temporary home, so nothing
/// asks the login shell (which could name the real folders).
class AgentFolders {
  public:
    // GEMINI_CLI_HOME gets the home itself while the others get the agent's own folder: the
    // cleanup adds ".gemini" below it, as the expected list in ConfigsListEveryAgentFileInOrder
    // shows.
    explicit AgentFolders(const TempHome& home) {
        set("CLAUDE_CONFIG_DIR", home / ".claude");
        set("CODEX_HOME", home / ".codex");
        set("GEMINI_CLI_HOME", home.path());
        set("QWEN_HOME", home / ".qwen");
    }
    // The environment belongs to the whole process, so a value left behind would reach later
    // tests. A variable that was unset is unset again, which is not the same as setting it to an
    // empty string.
    ~AgentFolders() {
        for (const auto& [name, value] : previous_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

  private:
    void set(const std::string& name, const fs::path& value) {
        // The pointer from getenv may be invalid after the setenv below, so the old value is
        // copied into a string first.
        const char* old = std::getenv(name.c_str());
        previous_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    // Values from before the constructor ran; an empty optional means the variable did not exist.
    std::vector<std::pair<std::string, std::optional<std::string>>> previous_;
};

/// A listener on a Unix socket that accepts and drops connections.
class Listener {
  public:
    // No accept call is needed: once listen has run, the kernel completes incoming connections and
    // queues them, which is enough for a connect to succeed.
    explicit Listener(const fs::path& path) : path_(path) {
        fs::create_directories(path.parent_path());
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The structure starts zeroed and one byte less than its size is copied, so the path stays
        // terminated. A longer path would be cut short here, and the socket would appear under
        // another name.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        // bind creates the socket file itself, so the parent folder must exist by now and the path
        // must not.
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(fd_, 8), 0);
    }
    ~Listener() {
        ::close(fd_);
        // Closing the descriptor leaves the socket file on disk, and a later bind to the same path
        // would fail on it. The overload with an error code keeps the destructor from throwing.
        std::error_code ignored;
        fs::remove(path_, ignored);
    }

  private:
    fs::path path_;
    int fd_ = -1;
};

// Builds the nested form, in which an event lists groups and each group holds its handlers under
// "hooks". The flat form, with handlers directly in the event's list, comes from handler() further
// down.
json hookGroup(std::vector<std::string> commands) {
    json handlers = json::array();
    for (auto& command : commands) {
        // A braced list whose elements are all pairs starting with a string becomes a JSON object,
        // so this appends one object and not an array of arrays.
        handlers.push_back({{"type", "command"}, {"command", command}});
    }
    return {{"matcher", "*"}, {"hooks", handlers}};
}

/// {"hooks": {"Stop": [a group with our handler only]}}.
json oursOnly() {
    json settings;
    // Indexing a null JSON value by key turns it into an object, so both levels come into being
    // here.
    settings["hooks"]["Stop"] = json::array({hookGroup({ourCommand})});
    return settings;
}

// Takes the settings by value and returns the altered copy, so the caller's object stays as it
// was. An existing member of that name is replaced.
json withMember(json settings, const std::string& key, json value) {
    settings[key] = std::move(value);
    return settings;
}

/// Whether some process waits for the flock on `file` (a "->" line in
/// /proc/locks names the blocked waiter).
bool someoneWaitsForLock(const fs::path& file) {
    // Before the file exists nobody can be waiting on it. Answering false lets a polling caller
    // simply try again.
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        return false;
    }
    std::ifstream locks("/proc/locks");
    std::string line;
    // The inode ends the "major:minor:inode" field and a space follows it. With both delimiters a
    // search for inode 12 looks for ":12 " and cannot hit ":112 " or ":123 ".
    std::string inode = ":" + std::to_string(info.st_ino) + " ";
    while (std::getline(locks, line)) {
        if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Polls every 5 ms and returns as soon as the predicate holds, so the ten-second limit costs time
// only when a test is about to fail.
template <class Predicate>
bool eventually(Predicate predicate, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    // The steady clock cannot jump, so a change of the system time neither shortens nor prolongs
    // the wait.
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (predicate()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last try, because the condition may have become true during the final sleep.
    return predicate();
}

/// Holds the hook lock through a descriptor of its own, as another process would.
class ForeignLockHolder {
  public:
    // flock belongs to the open file description, not to the process. A separate open therefore
    // competes with HookCleanup's own descriptor even though both live in this process.
    ForeignLockHolder() {
        // O_CREAT makes the file but not its folder, which does not exist yet in a fresh home.
        fs::create_directories(AppPaths::appSupport());
        fd_ = ::open(HookCleanup::lockFile().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        EXPECT_GE(fd_, 0);
        EXPECT_EQ(::flock(fd_, LOCK_EX), 0);
    }
    ~ForeignLockHolder() { release(); }
    // May be called twice: tests release early and the destructor calls it again. Setting fd_ to
    // -1 keeps the second call from closing a descriptor number that something else may have been
    // given meanwhile.
    void release() {
        if (fd_ >= 0) {
            ::flock(fd_, LOCK_UN);
            ::close(fd_);
            fd_ = -1;
        }
    }

  private:
    int fd_ = -1;
};

// Tries the lock through a fresh descriptor without waiting, so it answers false even when the
// calling thread is the holder. A missing lock file also gives false, so a true result shows that
// the file was created as well.
bool lockIsFree() {
    int fd = ::open(HookCleanup::lockFile().c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    // Closing the only descriptor of that open dropped the lock if it was obtained, so the probe
    // leaves nothing held.
    return free;
}

// MARK: - The hook lock

TEST(HookCleanupLockTests, RunsTheBodyAndCreatesTheLockFile) {
    TempHome home;
    // The body's return value comes back in an optional, which is empty when the lock could not be
    // taken.
    auto answer = HookCleanup::withLock([] { return 42; });
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, 42);
    EXPECT_TRUE(lockIsFree());
    bool ran = false;
    // A void body has no value to hand back, so here the result only says whether it ran.
    EXPECT_TRUE(HookCleanup::withLock([&] { ran = true; }));
    EXPECT_TRUE(ran);
}

// If the inner call opened the file again and waited, it would block for ever on the lock its own
// thread holds. It has to notice the outer hold and run the body straight away.
TEST(HookCleanupLockTests, NestedCallOnTheSameThreadReentersTheHeldLock) {
    TempHome home;
    auto answer = HookCleanup::withLock([] {
        EXPECT_FALSE(lockIsFree());
        auto inner = HookCleanup::withLock([] {
            EXPECT_FALSE(lockIsFree());
            return std::string("inner");
        });
        // Leaving the inner call must not drop the outer caller's lock.
        EXPECT_FALSE(lockIsFree());
        return inner.value_or("none") + "+outer";
    });
    EXPECT_EQ(answer, "inner+outer");
    EXPECT_TRUE(lockIsFree());
}

TEST(HookCleanupLockTests, BodyErrorPassesOnAfterTheLockIsReleased) {
    TempHome home;
    // The explicit int return type selects the form that returns a value; the nested body below
    // throws from the void form, so both are covered.
    EXPECT_THROW(HookCleanup::withLock([]() -> int { throw std::runtime_error("boom"); }),
                 std::runtime_error);
    EXPECT_TRUE(lockIsFree());
    // A nested failure leaves the outer lock held until the outer body ends.
    HookCleanup::withLock([] {
        EXPECT_THROW(HookCleanup::withLock([] { throw std::runtime_error("inner"); }),
                     std::runtime_error);
        EXPECT_FALSE(lockIsFree());
    });
    EXPECT_TRUE(lockIsFree());
}

TEST(HookCleanupLockTests, UnopenableLockFileRunsNothing) {
    TempHome home;
    fs::create_directories(HookCleanup::lockFile());  // a folder cannot be opened for writing
    bool ran = false;
    EXPECT_FALSE(HookCleanup::withLock([&] { ran = true; }));
    // The body would itself return true, so has_value() is what separates "did not run" from an
    // answer of the body.
    EXPECT_FALSE(HookCleanup::withLock([&] { return ran = true; }).has_value());
    EXPECT_FALSE(ran);
}

TEST(HookCleanupLockTests, WaitsForAnotherHolderIncludingAnotherThread) {
    TempHome home;
    ForeignLockHolder holder;
    std::atomic<bool> ran{false};
    std::thread waiter([&] { HookCleanup::withLock([&] { ran = true; }); });
    // Seeing the waiter in the kernel's list proves that the thread has reached the lock. Without
    // this, the check that follows could pass merely because the thread had not started yet.
    ASSERT_TRUE(eventually([] { return someoneWaitsForLock(HookCleanup::lockFile()); }));
    EXPECT_FALSE(ran);
    // The release must come before the join, or both threads would wait for each other.
    holder.release();
    waiter.join();
    EXPECT_TRUE(ran);

    // Re-entry is per thread: another thread of the same process still waits.
    std::atomic<bool> otherRan{false};
    // Declared outside the locked body so that it can be joined after the lock is dropped. Joining
    // inside would never return, since this thread waits for the lock that the body holds.
    std::thread other;
    HookCleanup::withLock([&] {
        other = std::thread([&] { HookCleanup::withLock([&] { otherRan = true; }); });
        EXPECT_TRUE(eventually([] { return someoneWaitsForLock(HookCleanup::lockFile()); }));
        EXPECT_FALSE(otherRan);
    });
    other.join();
    EXPECT_TRUE(otherRan);
}

// MARK: - Marker and stamp

TEST(HookCleanupMarkerTests, OurSmallFilesAreTheUsersAloneWhateverTheUmask) {
    // Under this umask a file created in the ordinary way ends up as 0644, so 0600 can only come
    // from a mode that HookCleanup sets itself.
    testing::ScopedUmask mask(022);
    TempHome home;
    // This has to precede the stamp: recording the app deletes missingSinceFile(), and the loop
    // below needs all three files.
    HookCleanup::recordInstalledApp("/opt/Brimlatch.app");
    HookCleanup::writeFirstMissing(Date::fromUnixSeconds(1717171717));
    EXPECT_TRUE(HookCleanup::withLock([] {}));
    for (const auto& file :
         {HookCleanup::appPathFile(), HookCleanup::missingSinceFile(), HookCleanup::lockFile()}) {
        EXPECT_EQ(testing::fileMode(file), 0600u) << file;
    }

    // A lock an older build left readable by everyone is narrowed when taken.
    fs::permissions(HookCleanup::lockFile(), fs::perms(0644));
    EXPECT_TRUE(HookCleanup::withLock([] {}));
    EXPECT_EQ(testing::fileMode(HookCleanup::lockFile()), 0600u);
}

TEST(HookCleanupMarkerTests, RecordingWritesThePathAndDeletesTheStamp) {
    TempHome home;
    // The stamp marks the start of an absence, so an app that records itself as installed must end
    // that count.
    writeFixture(HookCleanup::missingSinceFile(), "1700000000");
    HookCleanup::recordInstalledApp("/opt/Brimlatch.app");
    EXPECT_EQ(readFixture(HookCleanup::appPathFile()), "/opt/Brimlatch.app");
    EXPECT_FALSE(fs::exists(HookCleanup::missingSinceFile()));
    EXPECT_EQ(HookCleanup::readRecordedPath(), fs::path("/opt/Brimlatch.app"));
}

TEST(HookCleanupMarkerTests, RecordedPathIsTrimmedAndBlankOrBrokenCountsAsMissing) {
    TempHome home;
    writeFixture(HookCleanup::appPathFile(), "  /opt/Brimlatch.app\n");
    EXPECT_EQ(HookCleanup::readRecordedPath(), fs::path("/opt/Brimlatch.app"));
    writeFixture(HookCleanup::appPathFile(), " \n\t");
    EXPECT_FALSE(HookCleanup::readRecordedPath());
    // The byte 0xFF never occurs in UTF-8. Such content is treated like a missing record, which
    // means the app can never be judged gone on the strength of it.
    writeFixture(HookCleanup::appPathFile(), "/opt/\xff.app");
    EXPECT_FALSE(HookCleanup::readRecordedPath());
    fs::remove(HookCleanup::appPathFile());
    EXPECT_FALSE(HookCleanup::readRecordedPath());
}

TEST(HookCleanupMarkerTests, StampIsWrittenOnceAndReadsBackExactly) {
    TempHome home;
    // A quarter of a second has an exact binary form, so both the decimal text and the equality
    // after reading it back can be checked without a tolerance.
    Date first = Date::fromUnixSeconds(1717171717.25);
    HookCleanup::writeFirstMissing(first);
    EXPECT_EQ(readFixture(HookCleanup::missingSinceFile()), "1717171717.25");
    EXPECT_EQ(HookCleanup::readFirstMissing(), first);

    // The first sighting never moves.
    HookCleanup::writeFirstMissing(first.adding(100));
    // The second call came 100 s later and must be ignored. If each sighting moved the stamp, the
    // grace period would never run out.
    EXPECT_EQ(HookCleanup::readFirstMissing(), first);

    // A stamp that is not a number is replaced.
    writeFixture(HookCleanup::missingSinceFile(), "yesterday");
    EXPECT_FALSE(HookCleanup::readFirstMissing());
    HookCleanup::writeFirstMissing(first);
    EXPECT_EQ(HookCleanup::readFirstMissing(), first);

    // Blanks around the number are allowed on reading, as they are for the recorded path.
    writeFixture(HookCleanup::missingSinceFile(), " 1700000000.5\n");
    EXPECT_EQ(HookCleanup::readFirstMissing(), Date::fromUnixSeconds(1700000000.5));

    // An empty optional asks for the stamp to be deleted; it is the same request the removal
    // decision makes when it finds the app present.
    HookCleanup::writeFirstMissing(std::nullopt);
    EXPECT_FALSE(fs::exists(HookCleanup::missingSinceFile()));
    HookCleanup::writeFirstMissing(std::nullopt);  // nothing to delete: ignored
}

// MARK: - Removal decision

/// An installation whose facts a test sets and whose effects it records.
struct FakeInstallation {
    bool exists = false;
    std::optional<fs::path> located;
    bool answering = false;
    Date now = Date::fromUnixSeconds(1'800'000'000);
    // What the decision reads. Writes go to stampWrites and leave this value alone, so a test can
    // tell a rewrite from a stamp that was merely kept.
    std::optional<Date> stamp;
    // An empty entry is a request to delete the stamp, while an empty vector means it was not
    // touched at all.
    std::vector<std::optional<Date>> stampWrites;
    std::vector<fs::path> recorded;

    // The callbacks capture this object by pointer, so it must outlive the Installation it
    // returns. They read the fields when called, not when they are made.
    HookCleanup::Installation make() {
        HookCleanup::Installation installation;
        // Gives one answer for any path, so a test controls the result but does not check which
        // path was asked about.
        installation.fileExists = [this](const fs::path&) { return exists; };
        installation.locateBundle = [this] { return located; };
        installation.socketIsAnswering = [this] { return answering; };
        installation.now = [this] { return now; };
        installation.firstMissingAt = [this] { return stamp; };
        installation.setFirstMissingAt = [this](std::optional<Date> date) {
            stampWrites.push_back(date);
        };
        installation.recordPath = [this](const fs::path& path) { recorded.push_back(path); };
        return installation;
    }
};

TEST(HookCleanupRemovalTests, PresenceClearsTheStampAndIsNeverGone) {
    const fs::path recorded = "/Applications/Brimlatch.app";
    struct Case {
        const char* name;
        std::optional<fs::path> recordedPath;
        bool exists;
        std::optional<fs::path> located;
        bool answering;
        bool recordsLocated;
    };
    // Only a bundle found at another, non-empty path is recorded. In the last two rows the search
    // yields the recorded path itself or an empty one; neither may be written, and the answering
    // socket keeps the app present.
    const Case cases[] = {
        {"no recorded path", std::nullopt, false, std::nullopt, false, false},
        {"bundle exists", recorded, true, std::nullopt, false, false},
        {"bundle moved", recorded, false, fs::path("/home/u/Applications/Brim Latch.app"), false,
         true},
        {"socket answers", recorded, false, std::nullopt, true, false},
        {"found where recorded, socket answers", recorded, false, recorded, true, false},
        {"found empty, socket answers", recorded, false, fs::path(), true, false},
    };
    for (const auto& c : cases) {
        FakeInstallation fake;
        fake.exists = c.exists;
        fake.located = c.located;
        fake.answering = c.answering;
        // The stamp is 10,000 s old, far beyond the grace period, so a decision that overlooked
        // the sign of life would report the app as gone.
        fake.stamp = fake.now.adding(-10'000);
        EXPECT_FALSE(HookCleanup::appIsDefinitelyGone(c.recordedPath, fake.make())) << c.name;
        // Exactly one write, and it is a deletion; this holds even where no path was recorded.
        EXPECT_EQ(fake.stampWrites, std::vector<std::optional<Date>>{std::nullopt}) << c.name;
        EXPECT_EQ(fake.recorded.size(), c.recordsLocated ? 1u : 0u) << c.name;
        if (c.recordsLocated) {
            EXPECT_EQ(fake.recorded.front(), *c.located) << c.name;
        }
    }
}

TEST(HookCleanupRemovalTests, AbsenceCountsDownTheGracePeriodFromTheFirstSighting) {
    const fs::path recorded = "/Applications/Brimlatch.app";
    struct Case {
        const char* name;
        std::optional<double> stampAge;  // seconds before now; negative: in the future
        bool gone;
        bool writesNow;
    };
    // The limit is inclusive: 599 s is still too early and 600 s is enough. A stamp 30 s in the
    // future, as after a clock that was set back, is replaced by the present time so that the
    // count starts anew.
    const Case cases[] = {
        {"first sighting", std::nullopt, false, true},
        {"just seen", 0, false, false},
        {"599 s", 599, false, false},
        {"600 s", 600, true, false},
        {"a day", 86'400, true, false},
        {"stamp in the future", -30, false, true},
    };
    for (const auto& c : cases) {
        FakeInstallation fake;
        if (c.stampAge) {
            // The age is subtracted, so 599 places the stamp 599 s before now and -30 places it 30
            // s after.
            fake.stamp = fake.now.adding(-*c.stampAge);
        }
        EXPECT_EQ(HookCleanup::appIsDefinitelyGone(recorded, fake.make()), c.gone) << c.name;
        if (c.writesNow) {
            EXPECT_EQ(fake.stampWrites, std::vector<std::optional<Date>>{fake.now}) << c.name;
        } else {
            // Neither a running nor an expired count may touch the stamp; the same answer
            // therefore comes back on the next call.
            EXPECT_TRUE(fake.stampWrites.empty()) << c.name;
        }
        EXPECT_TRUE(fake.recorded.empty()) << c.name;
    }
}

const char* const plistFor = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>CFBundleName</key>
	<string>Brimlatch</string>
	<key>CFBundleIdentifier</key>
	<string>app.brimlatch.Brimlatch</string>
</dict>
</plist>
)";

// Info.plist is all a bundle needs here, because it is recognised by the identifier in that file
// and not by an executable.
void makeBundle(const fs::path& bundle, const std::string& plist = plistFor) {
    writeFixture(bundle / "Contents" / "Info.plist", plist);
}

TEST(HookCleanupRemovalTests, RealFilesWalkThroughTheStates) {
    TempHome home;
    // Never recorded (or blank): never gone, and a stray stamp is deleted.
    writeFixture(HookCleanup::missingSinceFile(), "1");
    // The stamp "1" is one second after the start of 1970, so only the lack of a recorded path
    // keeps this from being true.
    EXPECT_FALSE(HookCleanup::appIsDefinitelyGone());
    EXPECT_FALSE(fs::exists(HookCleanup::missingSinceFile()));
    writeFixture(HookCleanup::appPathFile(), "\n");
    EXPECT_FALSE(HookCleanup::appIsDefinitelyGone());

    // Recorded bundle present.
    const fs::path recorded = home / "Old/Brimlatch.app";
    makeBundle(recorded);
    writeFixture(HookCleanup::appPathFile(), recorded.native());
    EXPECT_FALSE(HookCleanup::appIsDefinitelyGone());
    EXPECT_FALSE(fs::exists(HookCleanup::missingSinceFile()));

    // Removed: the first event writes the stamp, later ones count from it.
    fs::remove_all(home / "Old");
    // Taken before the call, so the stamp it writes cannot be earlier. The second of slack in the
    // comparison keeps small rounding in the stored text from failing the test.
    auto before = Date::fromSystem(std::chrono::system_clock::now());
    EXPECT_FALSE(HookCleanup::appIsDefinitelyGone());
    auto stamp = HookCleanup::readFirstMissing();
    ASSERT_TRUE(stamp);
    EXPECT_GE(*stamp, before.adding(-1));
    EXPECT_FALSE(HookCleanup::appIsDefinitelyGone());
    // The second event has to count from the first one's stamp instead of writing its own.
    EXPECT_EQ(HookCleanup::readFirstMissing(), stamp);

    // Still listening on the hook socket: not gone, stamp deleted.
    {
        Listener listener(AppPaths::appSupport() / "notch.sock");
        // 1000 is decades past the grace period, so the listening socket alone decides the answer
        // here.
        writeFixture(HookCleanup::missingSinceFile(), "1000");
        EXPECT_FALSE(HookCleanup::appIsDefinitelyGone());
        EXPECT_FALSE(fs::exists(HookCleanup::missingSinceFile()));
    }

    // Gone once the first sighting is 600 s old; the stamp stays.
    HookCleanup::writeFirstMissing(Date::fromSystem(std::chrono::system_clock::now()).adding(-600));
    // The socket step above deleted its stamp, and that is needed: writeFirstMissing does not
    // replace a valid number, so the one dated 600 s back would otherwise have been ignored.
    EXPECT_TRUE(HookCleanup::appIsDefinitelyGone());
    EXPECT_TRUE(fs::exists(HookCleanup::missingSinceFile()));
    EXPECT_EQ(readFixture(HookCleanup::appPathFile()), recorded.native());
}

TEST(HookCleanupRemovalTests, MovedBundleInHomeApplicationsIsRecorded) {
    TempHome home;
    // This path never existed in the home, and the stamp written next is long expired. Only the
    // search for a moved bundle can prevent the answer "gone".
    writeFixture(HookCleanup::appPathFile(), (home / "Gone/Brimlatch.app").native());
    writeFixture(HookCleanup::missingSinceFile(), "1000");
    makeBundle(home / "Applications/Brim Latch.app");
    EXPECT_FALSE(HookCleanup::appIsDefinitelyGone());
    // The new place is stored, so the next check finds the bundle directly without a search.
    EXPECT_EQ(readFixture(HookCleanup::appPathFile()),
              (home / "Applications/Brim Latch.app").native());
    EXPECT_FALSE(fs::exists(HookCleanup::missingSinceFile()));
}

TEST(HookCleanupRemovalTests, BundleCandidatesAndTheTrash) {
    TempHome home;
    // The last candidate comes from the executable's own path, cut back to the enclosing ".app"
    // folder. The four before it combine two bundle names with the system and the user's
    // Applications folder.
    auto candidates =
        HookCleanup::defaultBundleCandidates("/opt/Brimlatch.app/Contents/MacOS/spindrel");
    std::vector<fs::path> expected{
        "/Applications/Brimlatch.app",  home / "Applications/Brimlatch.app",
        "/Applications/Brim Latch.app", home / "Applications/Brim Latch.app",
        "/opt/Brimlatch.app",
    };
    EXPECT_EQ(candidates, expected);
    // Without an executable path, or with one that lies in no bundle such as the helper in the
    // support folder, only the fixed candidates remain.
    expected.pop_back();
    EXPECT_EQ(HookCleanup::defaultBundleCandidates(""), expected);
    EXPECT_EQ(HookCleanup::defaultBundleCandidates(
                  home / "Library/Application Support/Brimlatch/bin/spindrel"),
              expected);

    // The trash folder itself counts, not just its contents. On other volumes the folder name ends
    // in the numeric user id, as in ".Trash-1000".
    for (const char* path : {"/home/u/.Trash/Brimlatch.app", "/home/u/.Trash",
                             "/home/u/.local/share/Trash/files/Brimlatch.app",
                             "/media/disk/.Trash-1000/files/Brimlatch.app"}) {
        EXPECT_TRUE(HookCleanup::isInTrash(path)) << path;
    }
    // Whole path components are compared, so ".Trashy" is an ordinary folder, and ".Trash-x" is
    // one because its suffix is not a number.
    for (const char* path : {"/opt/Brimlatch.app", "/home/u/.Trashy/Brimlatch.app",
                             "/media/disk/.Trash-x/Brimlatch.app"}) {
        EXPECT_FALSE(HookCleanup::isInTrash(path)) << path;
    }

    // A copy with the right identifier in the trash does not count.
    const fs::path trashed = home / ".local/share/Trash/files/Brimlatch.app";
    makeBundle(trashed);
    EXPECT_FALSE(HookCleanup::locateBundle(trashed / "Contents/MacOS/spindrel"));
    const fs::path kept = home / "Tools/Brimlatch.app";
    makeBundle(kept);
    // Same plist and same layout as the trashed copy, so the location alone makes the difference.
    EXPECT_EQ(HookCleanup::locateBundle(kept / "Contents/MacOS/spindrel"), kept);
    EXPECT_TRUE(HookCleanup::spotlightBundlePaths("app.brimlatch.Brimlatch").empty());
}

TEST(HookCleanupRemovalTests, BundleIdentifierReadsTheTopLevelDictionary) {
    TempHome home;
    struct Case {
        const char* name;
        std::string plist;
        std::optional<std::string> expected;
    };
    // In the second row the nested dictionary comes first and must be skipped with its "wrong"
    // identifier. The entities then decode step by step: &amp; gives "&", and both &#x2E; and
    // &#46; give ".", which makes "a&b.c.". Unusable forms yield an empty optional instead of an
    // exception.
    const Case cases[] = {
        {"plain", plistFor, "app.brimlatch.Brimlatch"},
        {"comments, entities and a nested dict first",
         "<?xml version=\"1.0\"?><!-- c --><plist version=\"1.0\"><dict>"
         "<key>Nested</key><dict><key>CFBundleIdentifier</key><string>wrong</string></dict>"
         "<key>Flag</key><true/><!-- note -->"
         "<key>CFBundleIdentifier</key><string>a&amp;b&#x2E;c&#46;</string></dict></plist>",
         "a&b.c."},
        {"CDATA",
         "<plist><dict><key>CFBundleIdentifier</key><string><![CDATA[x<y]]></string>"
         "</dict></plist>",
         "x<y"},
        {"not a string",
         "<plist><dict><key>CFBundleIdentifier</key><integer>3</integer></dict></plist>",
         std::nullopt},
        {"missing", "<plist><dict><key>CFBundleName</key><string>B</string></dict></plist>",
         std::nullopt},
        {"binary form", std::string("bplist00\xd1\x01\x02", 11), std::nullopt},
        {"truncated", "<plist><dict><key>CFBundleIdentifier</key><string>app", std::nullopt},
    };
    for (const auto& c : cases) {
        makeBundle(home / "B.app", c.plist);
        EXPECT_EQ(HookCleanup::bundleIdentifier(home / "B.app"), c.expected) << c.name;
    }
    EXPECT_FALSE(HookCleanup::bundleIdentifier(home / "Missing.app"));
}

TEST(HookCleanupRemovalTests, SocketIsAnsweringOnlyWithAListenerOnAShortPath) {
    TempHome home;
    const fs::path path = home / "s.sock";
    EXPECT_FALSE(HookCleanup::socketIsAnswering(path));
    {
        Listener listener(path);
        EXPECT_TRUE(HookCleanup::socketIsAnswering(path));
    }
    // The listener's destructor has removed the socket file by now, so this repeats the first
    // check after a use.
    EXPECT_FALSE(HookCleanup::socketIsAnswering(path));
    // Linux could bind this path (108 bytes); the agreed limit is 104.
    fs::path longPath = home.path();
    // Pads the path to exactly 104 bytes: a home of 40 bytes plus one separator leaves 63 for the
    // name. The home must be shorter than that total, because the subtraction is unsigned and
    // would wrap.
    longPath /= std::string(104 - home.path().native().size() - 1, 'x');
    ASSERT_EQ(longPath.native().size(), 104u);
    // A real listener is bound to the long path, so the refusal below comes from the length and
    // not from an absent socket.
    Listener listener(longPath);
    EXPECT_FALSE(HookCleanup::socketIsAnswering(longPath));
}

// MARK: - Stripping a configuration object

TEST(HookCleanupStripTests, IsOursMatchesEitherMarkerCaseSensitively) {
    // The folder name and the helper name must both match exactly: a lower-case "b" or a missing
    // final "l" is enough to make a command somebody else's.
    EXPECT_TRUE(HookCleanup::isOurs(ourCommand));
    EXPECT_TRUE(HookCleanup::isOurs(formerCommand));
    EXPECT_FALSE(HookCleanup::isOurs("/usr/bin/other-tool --hook"));
    EXPECT_FALSE(HookCleanup::isOurs("brimlatch/bin/spindrel"));
    EXPECT_FALSE(HookCleanup::isOurs("Brimlatch/bin/spindre"));
}

json handler(const std::string& command) {
    return json{{"type", "command"}, {"command", command}};
}

// Fills the object key by key, because a nested braced list given straight to the JSON type could
// be taken for an array. A repeated event would replace the earlier one.
json hooksObject(std::initializer_list<std::pair<const std::string, json>> events) {
    json hooks = json::object();
    for (const auto& [event, list] : events) {
        hooks[event] = list;
    }
    return hooks;
}

TEST(HookCleanupStripTests, StripsOnlyOurHandlers) {
    struct Case {
        const char* name;
        json settings;
        json expected;
        bool changed;
    };
    const json other = handler("/usr/bin/notify");
    // One entry has no command and the other has a number in its place. Neither can be judged as
    // ours, so both have to stay, and reading them must not throw.
    const json groupWithoutCommands = {{"hooks", json::array({{{"type", "x"}}, {{"command", 7}}})}};
    // Pruning works from the inside out: a group left without handlers goes, then an event without
    // entries, then an empty hooks object. With only our handler under "Stop" beside a model
    // setting, {"model": "m"} remains. Things that were never ours are kept even when their shape
    // is unexpected.
    const Case cases[] = {
        {"no hooks", {{"model", "x"}}, {{"model", "x"}}, false},
        {"hooks not an object", {{"hooks", json::array()}}, {{"hooks", json::array()}}, false},
        {"shared group keeps the other handler and its members",
         {{"hooks",
           hooksObject({{"Stop", json::array({hookGroup({ourCommand, "/usr/bin/notify"})})}})}},
         {{"hooks", hooksObject({{"Stop", json::array({hookGroup({"/usr/bin/notify"})})}})}},
         true},
        {"only our group: the event and the hooks object go",
         {{"hooks", hooksObject({{"Stop", json::array({hookGroup({ourCommand})})}})},
          {"model", "m"}},
         {{"model", "m"}},
         true},
        {"one event emptied, another kept",
         {{"hooks", hooksObject({{"Stop", json::array({hookGroup({ourCommand})})},
                                 {"PreToolUse", json::array({hookGroup({"/usr/bin/notify"})})}})}},
         {{"hooks", hooksObject({{"PreToolUse", json::array({hookGroup({"/usr/bin/notify"})})}})}},
         true},
        {"flat Cursor list",
         {{"version", 1},
          {"hooks",
           hooksObject({{"beforeShellExecution",
                         json::array({handler(ourCommand), other, handler(formerCommand)})}})}},
         {{"version", 1}, {"hooks", hooksObject({{"beforeShellExecution", json::array({other})}})}},
         true},
        {"former product's path",
         {{"hooks", hooksObject({{"Stop", json::array({handler(formerCommand)})}})}},
         json::object(),
         true},
        {"handlers without a string command stay",
         {{"hooks", hooksObject({{"Stop", json::array({groupWithoutCommands})}})}},
         {{"hooks", hooksObject({{"Stop", json::array({groupWithoutCommands})}})}},
         false},
        {"an event that is not a list of objects is skipped",
         {{"hooks", hooksObject({{"Stop", json::array({ourCommand})}, {"Start", "x"}})}},
         {{"hooks", hooksObject({{"Stop", json::array({ourCommand})}, {"Start", "x"}})}},
         false},
        {"an entry whose hooks are not objects is judged by its own command",
         {{"hooks", hooksObject({{"Stop", json::array({json{{"hooks", json::array({1})},
                                                            {"command", ourCommand}}})}})}},
         json::object(),
         true},
    };
    for (const auto& c : cases) {
        auto [stripped, changed] = HookCleanup::strip(c.settings);
        // The flag must be false whenever nothing was taken out; the file tests below rely on the
        // same distinction to leave a file unwritten.
        EXPECT_EQ(changed, c.changed) << c.name;
        EXPECT_EQ(stripped, c.expected) << c.name << ": " << stripped.dump();
    }
}

// MARK: - Stripping files

class HookCleanupFileTests : public ::testing::Test {
  protected:
    // Members are built in the order declared and destroyed in reverse. The home must therefore
    // come first: the folders need its path, and the environment is restored before the home goes
    // away.
    TempHome home;
    AgentFolders folders{home};
    fs::path settings = home / ".claude/settings.json";
    fs::path backup = home / ".claude/settings.json.brimlatch.bak";
};

TEST_F(HookCleanupFileTests, CommentsOutsideHooksSurviveByteForByte) {
    // The text is joined by hand because dumping a JSON value would lose the comments, odd spacing
    // and trailing commas that the test is about.
    const std::string text = std::string(R"({
  // my model choice
  "model": "opus", /* keep */
  "hooks": {
    "Stop": [
      { "matcher": "*", "hooks": [ { "type": "command", "command": )") +
                             json(ourCommand).dump() + R"( } ] }
    ]
  },
  "env": { "A": "b", }, // trailing comma too
}
)";
    writeFixture(settings, text);
    EXPECT_TRUE(HookCleanup::strip(settings, backup));
    const std::string after = readFixture(settings);
    // The backup holds the original text, including the handlers that were removed.
    EXPECT_EQ(readFixture(backup), text);
    for (const char* kept : {"// my model choice\n  \"model\": \"opus\", /* keep */",
                             "\"env\": { \"A\": \"b\", }, // trailing comma too\n}\n"}) {
        EXPECT_NE(after.find(kept), std::string::npos) << after;
    }
    EXPECT_EQ(after.find("spindrel"), std::string::npos);
    EXPECT_EQ(after.find("\"hooks\""), std::string::npos);
}

TEST_F(HookCleanupFileTests, PlainJSONKeepsEveryByteOutsideHooks) {
    json hooks = hooksObject({{"Stop", json::array({hookGroup({ourCommand, "/usr/bin/notify"})})}});
    // Each piece around the section would change if the file were parsed and written out again:
    // the long integer would lose digits, 1e2 would be respelled, "x\/y" would lose its backslash,
    // and one of the two "a" members would vanish.
    const std::string head = "{\"zeta\": 12345678901234567890123, \"hooks\": ";
    const std::string tail = ", \"alpha\": 1e2, \"a\": \"x\\/y\", \"a\": 2}";
    writeFixture(settings, head + hooks.dump() + tail);
    EXPECT_TRUE(HookCleanup::strip(settings, std::nullopt));
    // Passing no backup path has to mean that no copy is made, not that one appears under a
    // default name.
    EXPECT_FALSE(fs::exists(backup));
    const std::string after = readFixture(settings);
    EXPECT_TRUE(after.starts_with(head)) << after;
    EXPECT_TRUE(after.ends_with(tail)) << after;
    auto parsed = testing::StrictJSONC::parse(after);
    ASSERT_TRUE(parsed) << after;
    EXPECT_EQ((*parsed)["hooks"],
              hooksObject({{"Stop", json::array({hookGroup({"/usr/bin/notify"})})}}));
}

TEST_F(HookCleanupFileTests, TheOnlyMemberGoesWithItsTrailingComma) {
    // Each text needs the right comma cut. Leaving the comma in the first gives "{ , }", and
    // taking only the following one in the second leaves a comma before the brace. In the third a
    // comment stands between the value and its comma.
    const std::string texts[] = {
        "{\n  \"hooks\": " + oursOnly()["hooks"].dump() + ",\n}\n",
        "{\"theme\": \"dark\", \"hooks\": " + oursOnly()["hooks"].dump() + ",}",
        "// mine\n{\"hooks\": " + oursOnly()["hooks"].dump() + " /* ours */ ,}",
    };
    for (const auto& text : texts) {
        writeFixture(settings, text);
        EXPECT_TRUE(HookCleanup::strip(settings, backup)) << text;
        const std::string after = readFixture(settings);
        auto parsed = testing::StrictJSONC::parse(after);
        ASSERT_TRUE(parsed) << "an agent could no longer read: " << after;
        EXPECT_FALSE(parsed->contains("hooks"));
    }
}

// False means that nothing of ours is in the file, and a caller may rely on that. A file whose
// content is unknown therefore has to throw, in each of the three ways it can be unreadable here.
TEST_F(HookCleanupFileTests, AFileThatCannotBeReadIsAFailureNotNothingToDo) {
    const std::string notUTF8 =
        "{\"theme\": \"\xff\", \"hooks\": " + oursOnly()["hooks"].dump() + "}";
    writeFixture(settings, notUTF8);
    try {
        HookCleanup::strip(settings, backup);
        // Reached only when the call returns normally, whatever it returned.
        ADD_FAILURE() << "a file that is not UTF-8 was reported as holding nothing of ours";
    } catch (const ConfigFile::ReadFailure& failure) {
        EXPECT_EQ(failure.description(),
                  settings.string() + " is not UTF-8 text; refusing to modify it.");
    }
    EXPECT_EQ(readFixture(settings), notUTF8);
    EXPECT_FALSE(fs::exists(backup));

    fs::remove(settings);
    // Opening a FIFO for reading normally blocks until a writer appears. The call therefore runs
    // on another thread, where a timeout can catch it.
    ASSERT_EQ(::mkfifo(settings.c_str(), 0600), 0);
    auto stripping = std::async(std::launch::async, [&] {
        try {
            HookCleanup::strip(settings, backup);
            return false;
        } catch (const ConfigFile::ReadFailure&) {
            return true;
        }
    });
    if (stripping.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
        // Opening the write end frees a reader that is stuck. Without it the future's destructor
        // would wait for the thread for ever, and the failure would never be reported.
        int writer = ::open(settings.c_str(), O_WRONLY | O_NONBLOCK);
        ::close(writer);
        FAIL() << "a FIFO at the settings path blocked";
    }
    EXPECT_TRUE(stripping.get()) << "a FIFO is something that cannot be read";
    fs::remove(settings);

    const std::string withOurs = oursOnly().dump();
    writeFixture(settings, withOurs);
    fs::permissions(settings, fs::perms(0600));
    // The other user must be able to enter both folders, so that the file's own permissions are
    // the only obstacle.
    testing::openToEveryone(home.path());
    testing::openToEveryone(settings.parent_path());
    fs::permissions(settings, fs::perms::none);
    // Root may read a file whatever its mode, so the check would mean nothing in a test run as
    // root. The result is 0 if the expected exception came and 1 if the call returned.
    auto code = testing::runUnprivileged([&] {
        try {
            HookCleanup::strip(settings, backup);
            return 1;
        } catch (const ConfigFile::ReadFailure&) {
            return 0;
        }
    });
    // Restored before the possible skip, because the comparison at the end reads the file and may
    // run as an ordinary user.
    fs::permissions(settings, fs::perms(0600));
    if (!code) {
        GTEST_SKIP() << "cannot run as an unprivileged user here";
    }
    EXPECT_EQ(*code, 0) << "a file without read permission was reported as holding nothing";
    EXPECT_EQ(readFixture(settings), withOurs);
}

// The settings can hold keys, as this one does, and the backup is a full copy of them. It must not
// be readable by more users than the original.
TEST_F(HookCleanupFileTests, ABackupTakesTheSettingsFileMode) {
    testing::ScopedUmask mask(022);
    writeFixture(settings, withMember(oursOnly(), "env", {{"API_KEY", "secret"}}).dump());
    fs::permissions(settings, fs::perms(0600));
    writeFixture(backup, "older");
    // The existing backup is wider than the settings file, so keeping its mode while replacing its
    // content would expose the key.
    fs::permissions(backup, fs::perms(0644));
    EXPECT_TRUE(HookCleanup::strip(settings, backup));
    EXPECT_EQ(testing::fileMode(backup), 0600u);
    EXPECT_NE(readFixture(backup).find("secret"), std::string::npos);
    EXPECT_EQ(testing::fileMode(settings), 0600u);
}

TEST_F(HookCleanupFileTests, AmbiguousOrRefusedFilesKeepFileAndOlderBackup) {
    using Kind = ConfigFile::RewriteFailure::Kind;
    // The pieces are joined as text because a JSON object in memory cannot hold the same key
    // twice.
    const std::string ours = oursOnly()["hooks"].dump();
    const std::string oursInStop = oursOnly()["hooks"]["Stop"].dump();
    const std::string theirs = json::array({hookGroup({"/usr/bin/notify"})}).dump();
    struct Case {
        std::string text;
        Kind kind;
    };
    const Case cases[] = {
        // Entries of ours may be in there: "nothing to remove" would be false.
        {"{\"hooks\": " + ours, Kind::notAnObject},
        {"not json " + ours, Kind::notAnObject},
        {"[" + ours + "]", Kind::notAnObject},
        // A reader keeps one of two members; ours would stay in the other.
        {"{\"hooks\": " + ours + ", \"hooks\": {\"Start\": []}}", Kind::duplicateMember},
        {"{\"hooks\": {\"Start\": []}, \"hooks\": " + ours + "}", Kind::duplicateMember},
        {"{\"hook\\u0073\": " + ours + "}", Kind::duplicateMember},
        {"{\"hooks\": {\"Stop\": " + oursInStop + ", \"Stop\": " + theirs + "}}",
         Kind::repeatedKeyInSection},
        {"{\"hooks\": {\"Stop\": " + theirs + ", \"Sto\\u0070\": " + oursInStop + "}}",
         Kind::repeatedKeyInSection},
        {"{\"hooks\": {\"Stop\": [{\"hooks\": [], \"hooks\": " +
             oursOnly()["hooks"]["Stop"][0]["hooks"].dump() + "}]}}",
         Kind::repeatedKeyInSection},
        {"{\"hooks\": {\n  // theirs\n  \"Stop\": " + oursInStop + "}}",
         Kind::commentInsideSection},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        writeFixture(settings, c.text);
        // An older backup is put there to show that the refusal comes before the backup is
        // written. Otherwise a failed attempt would overwrite the last good copy.
        writeFixture(backup, "older");
        try {
            HookCleanup::strip(settings, backup);
            ADD_FAILURE() << "stripping went ahead";
        } catch (const ConfigFile::RewriteFailure& failure) {
            EXPECT_EQ(failure.kind(), c.kind) << failure.description();
            if (c.kind == Kind::notAnObject) {
                EXPECT_EQ(failure.description(),
                          settings.string() + " is not a JSON object; refusing to modify it.");
            }
            if (c.kind == Kind::repeatedKeyInSection) {
                EXPECT_NE(
                    failure.description().find(" more than once inside its \"hooks\" section"),
                    std::string::npos)
                    << failure.description();
            }
        }
        // Compares the raw text, so even a harmless change of spacing in a refused file would
        // fail.
        EXPECT_EQ(readFixture(settings), c.text);
        EXPECT_EQ(readFixture(backup), "older");
    }
}

TEST_F(HookCleanupFileTests, AByteOrderMarkIsReadAndKept) {
    const std::string mark = "\xEF\xBB\xBF";
    writeFixture(settings, mark + withMember(oursOnly(), "model", "opus").dump());
    EXPECT_TRUE(HookCleanup::strip(settings, backup));
    const std::string after = readFixture(settings);
    EXPECT_TRUE(after.starts_with(mark + "{")) << after;
    // The three bytes of the mark are skipped before parsing, since they are not part of the JSON
    // text.
    auto parsed = testing::StrictJSONC::parse(after.substr(mark.size()));
    ASSERT_TRUE(parsed) << after;
    EXPECT_EQ(*parsed, json({{"model", "opus"}}));
}

TEST_F(HookCleanupFileTests, NothingOfOursLeavesFileAndBackupUntouched) {
    for (const std::string& text :
         {std::string(R"({"hooks": {"Stop": [{"hooks": [{"command": "/usr/bin/notify"}]}]}})"),
          std::string(R"({"model": "opus"})")}) {
        writeFixture(settings, text);
        // Set back by an hour so that even a rewrite with identical bytes would show, whatever the
        // resolution of the file system's timestamps.
        fs::last_write_time(settings, fs::file_time_type::clock::now() - std::chrono::hours(1));
        // Read back instead of reusing the computed time, because the file system may have rounded
        // it.
        auto stamp = fs::last_write_time(settings);
        EXPECT_FALSE(HookCleanup::strip(settings, backup)) << text;
        EXPECT_EQ(readFixture(settings), text);
        EXPECT_EQ(fs::last_write_time(settings), stamp);
        EXPECT_FALSE(fs::exists(backup));
    }
    // A file that does not exist holds nothing of ours, so this is a plain false and not a read
    // failure.
    EXPECT_FALSE(HookCleanup::strip(home / "missing.json", backup));
}

TEST_F(HookCleanupFileTests, CommentInsideHooksRefusesAndLeavesTheFile) {
    const std::string text = std::string(R"({
  "hooks": {
    // somebody's note about their own hooks
    "Stop": [{ "hooks": [{ "command": )") +
                             json(ourCommand).dump() + R"( }] }]
  }
}
)";
    writeFixture(settings, text);
    // Our handler is still in the file, so the refusal has to be an exception; false would claim
    // there was nothing to remove.
    EXPECT_THROW(HookCleanup::strip(settings, backup), ConfigFile::RewriteFailure);
    EXPECT_EQ(readFixture(settings), text);
}

TEST_F(HookCleanupFileTests, SymbolicLinkStaysALink) {
    const fs::path target = home / "dotfiles/claude.json";
    writeFixture(target, oursOnly().dump());
    fs::create_directories(settings.parent_path());
    // Putting a new file in place of the link would cut the settings off from the user's own copy.
    // The content must change at the link's target instead.
    fs::create_symlink(target, settings);
    EXPECT_TRUE(HookCleanup::strip(settings, backup));
    EXPECT_TRUE(fs::is_symlink(settings));
    // The root object stays even when its only member is gone, so the file remains valid JSON.
    EXPECT_EQ(json::parse(readFixture(target)), json::object());
}

TEST_F(HookCleanupFileTests, RetiredFileWithoutBackupIsDeletedWhenLeftEmpty) {
    // The pair is copied by the binding, so both paths stay valid after the list returned here is
    // gone.
    auto [url, retiredBackup] = HookCleanup::retiredConfigs().front();
    EXPECT_EQ(url, home / ".trae/settings.json");
    const std::string onlyOurs = oursOnly().dump();
    writeFixture(url, onlyOurs);
    // No backup exists and nothing but ours was inside, so the file is removed instead of being
    // left as "{}".
    EXPECT_TRUE(HookCleanup::stripRetired(url, retiredBackup));
    EXPECT_FALSE(fs::exists(url));
    EXPECT_FALSE(fs::exists(retiredBackup));

    // With a backup beside it: kept as an empty object, backup replaced.
    writeFixture(url, onlyOurs);
    writeFixture(retiredBackup, "older backup");
    EXPECT_TRUE(HookCleanup::stripRetired(url, retiredBackup));
    // The same content as before is now kept, because the backup beside it changes the outcome.
    // The backup takes the text from before this strip.
    EXPECT_EQ(json::parse(readFixture(url)), json::object());
    EXPECT_EQ(readFixture(retiredBackup), onlyOurs);

    // Other settings keep a file without backup alive.
    writeFixture(url, withMember(oursOnly(), "theme", "dark").dump());
    fs::remove(retiredBackup);
    EXPECT_TRUE(HookCleanup::stripRetired(url, retiredBackup));
    EXPECT_EQ(json::parse(readFixture(url)), (json{{"theme", "dark"}}));
    // A retired file that had no backup does not gain one, unlike the files of current agents.
    EXPECT_FALSE(fs::exists(retiredBackup));
}

TEST_F(HookCleanupFileTests, ConfigsListEveryAgentFileInOrder) {
    std::vector<fs::path> urls;
    for (const auto& pair : HookCleanup::configs()) {
        urls.push_back(pair.url);
        // The suffix follows the full file name, so "settings.json" becomes
        // "settings.json.brimlatch.bak" in the same folder.
        EXPECT_EQ(pair.backup,
                  pair.url.parent_path() / (pair.url.filename().native() + ".brimlatch.bak"));
    }
    std::vector<fs::path> expected{
        home / ".claude/settings.json",    home / ".codex/hooks.json",
        home / ".cursor/hooks.json",       home / ".gemini/settings.json",
        home / ".qwen/settings.json",      home / ".factory/settings.json",
        home / ".copilot/settings.json",   home / ".qoder/settings.json",
        home / ".codebuddy/settings.json",
    };
    // The order is part of the contract, since the tests of stripAllConfigs expect changed files
    // to be reported in it.
    EXPECT_EQ(urls, expected);
    std::vector<fs::path> retired;
    for (const auto& pair : HookCleanup::retiredConfigs()) {
        retired.push_back(pair.url);
    }
    EXPECT_EQ(retired,
              (std::vector<fs::path>{home / ".trae/settings.json", home / ".kiro/settings.json",
                                     home / ".zcode/settings.json", home / ".mimo/settings.json"}));
}

TEST_F(HookCleanupFileTests, StripAllGoesOnPastAFailingFileAndReportsChangedFiles) {
    const std::string ours = oursOnly().dump();
    writeFixture(home / ".codex/hooks.json", ours);
    // Claude's file cannot be rewritten (a comment inside "hooks").
    const std::string refused = std::string("{\"hooks\": {\n// note\n\"Stop\": [{\"command\": ") +
                                json(ourCommand).dump() + "}]}}";
    writeFixture(settings, refused);
    writeFixture(home / ".factory/settings.json", ours);
    writeFixture(home / ".kiro/settings.json", ours);
    // Holds nothing of ours, so it must be missing from the result even though it was looked at.
    writeFixture(home / ".mimo/settings.json", R"({"other": true})");

    auto changed = HookCleanup::stripAllConfigs();
    // Claude's file comes first in the list and is refused, yet the files after it are still
    // handled. Files of current agents are reported before those of retired ones.
    EXPECT_EQ(changed,
              (std::vector<fs::path>{home / ".codex/hooks.json", home / ".factory/settings.json",
                                     home / ".kiro/settings.json"}));
    EXPECT_EQ(readFixture(settings), refused);
    EXPECT_EQ(readFixture(home / ".codex/hooks.json.brimlatch.bak"), ours);
    // This retired file had only our handlers and no backup, so it is deleted but still reported
    // as changed.
    EXPECT_FALSE(fs::exists(home / ".kiro/settings.json"));
    // A second run finds nothing more to take out; the refused file is passed over again without
    // an exception reaching the caller.
    EXPECT_TRUE(HookCleanup::stripAllConfigs().empty());
    EXPECT_TRUE(lockIsFree());
}

TEST_F(HookCleanupFileTests, RetiredSweepRunsInsideTheCallersLock) {
    // The extra member keeps the retired files from being deleted, so their change shows in the
    // content alone.
    const std::string ours = withMember(oursOnly(), "x", 1).dump();
    writeFixture(home / ".trae/settings.json", ours);
    writeFixture(home / ".zcode/settings.json", ours);
    writeFixture(settings, ours);
    // Callers wrap the sweep in the lock themselves; the nested take must not
    // wait on the caller's own hold.
    auto changed = HookCleanup::withLock([] { return HookCleanup::stripRetiredConfigs(); });
    ASSERT_TRUE(changed);
    EXPECT_EQ(*changed,
              (std::vector<fs::path>{home / ".trae/settings.json", home / ".zcode/settings.json"}));
    EXPECT_EQ(readFixture(settings), ours);  // not a retired agent's file
    auto all = HookCleanup::withLock([] { return HookCleanup::stripAllConfigs(); });
    // The retired files were stripped by the first sweep, so only Claude's settings are left to
    // change.
    EXPECT_EQ(all, std::optional(std::vector<fs::path>{settings}));
    EXPECT_TRUE(lockIsFree());
}

TEST_F(HookCleanupFileTests, NoRetiredFoldersCreateNothing) {
    EXPECT_TRUE(HookCleanup::stripRetiredConfigs().empty());
    for (auto name : AppPaths::retiredHookHomes) {
        // Checks the folders and not just the files: looking for a retired agent's settings must
        // not leave an empty folder in the home.
        EXPECT_FALSE(fs::exists(home / std::string(name)));
    }
}

TEST_F(HookCleanupFileTests, StripWaitsForAHeldLockAndUnopenableLockStripsNothing) {
    const std::string ours = oursOnly().dump();
    writeFixture(settings, ours);
    {
        ForeignLockHolder holder;
        // Written by the other thread and read here only after the join, so it needs no lock of
        // its own.
        std::vector<fs::path> changed;
        std::thread stripper([&] { changed = HookCleanup::stripAllConfigs(); });
        ASSERT_TRUE(eventually([] { return someoneWaitsForLock(HookCleanup::lockFile()); }));
        // The stripper is known to be blocked at this point, so the unchanged file shows that the
        // lock is taken before any file is altered.
        EXPECT_EQ(readFixture(settings), ours);
        holder.release();
        stripper.join();
        EXPECT_EQ(changed, std::vector<fs::path>{settings});
    }
    writeFixture(settings, ours);
    fs::remove(HookCleanup::lockFile());
    // A folder in place of the lock file makes it impossible to open. Both sweeps then return an
    // empty list and touch nothing, rather than working without the lock.
    fs::create_directories(HookCleanup::lockFile());
    EXPECT_TRUE(HookCleanup::stripAllConfigs().empty());
    EXPECT_TRUE(HookCleanup::stripRetiredConfigs().empty());
    EXPECT_EQ(readFixture(settings), ours);
}

}  // namespace
}  // namespace brimlatch
