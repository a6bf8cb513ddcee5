/*
 * Checks how FocusFilter turns the answers of two command line tools into one reading: quiet or
 * not, no filter found, or failure. Each fixture test writes small shell scripts in place of the
 * tools and then calls read(), which runs them under a short time limit. The scripts stay in place
 * until rewritten, so later steps of a test build on earlier ones. The last test feeds the text
 * parsers directly, without running a tool.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "Platform/Desktop/FocusFilter.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/ScopedEnvironment.hpp"
#include "tests/Support/TempHome.hpp"

using namespace brimlatch;
using namespace std::chrono_literals;

namespace {

// Puts fake `gsettings` and `gdbus` programs alone on the search path, with a
// session bus address unless a test takes it away.
class FocusFilterTest : public ::testing::Test {
  protected:
    // The scripts live here, and the folder starts empty, so a tool that a test does not fake
    // counts as not installed.
    brimlatch::testing::TempFolder bin;
    brimlatch::testing::ScopedEnvironment environment;

    void SetUp() override {
        // With this as the whole search path, the scripts can use shell builtins but must name
        // other programs by absolute path, as `hangs` does with /bin/sleep.
        environment.set("PATH", bin.path().string());
        // No socket exists at this address. It only has to be present, because the fake gdbus
        // answers without connecting.
        environment.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (bin / "bus").string());
    }

    /// `get` runs `onGet`; `list-keys` lists the banner key when `hasKey`.
    void fakeGsettings(const std::string& onGet, bool hasKey = true) {
        // The key is the third argument, after `get` and the schema, and a request for another key
        // exits with 1. Having `list-keys` answer separately lets a test tell a key that cannot be
        // read from one that does not exist.
        brimlatch::testing::writeExecutable(
            bin / "gsettings",
            "#!/bin/sh\ncase \"$1\" in\n"
            "get) [ \"$3\" = show-banners ] || exit 1; " +
                onGet + ";;\nlist-keys) " +
                (hasKey ? "echo show-banners; echo show-in-lock-screen"
                        : "echo 'No such schema' >&2; exit 1") +
                ";;\nesac\n");
    }
    /// Answers NameHasOwner by running `onOwner` and the Inhibited property by
    /// running `onInhibited`.
    void fakeGdbus(const std::string& onOwner, const std::string& onInhibited) {
        // The patterns match anywhere in the joined arguments and NameHasOwner is tried first. An
        // empty snippet is valid shell and yields an empty answer with exit code 0.
        brimlatch::testing::writeExecutable(bin / "gdbus",
                                            "#!/bin/sh\ncase \"$*\" in\n"
                                            "*NameHasOwner*) " +
                                                onOwner +
                                                ";;\n"
                                                "*Inhibited*) " +
                                                onInhibited + ";;\nesac\n");
    }
    // The limit is far below the 30 s that `hangs` sleeps, so a hanging script ends as a time-out
    // without slowing the suite.
    static FocusFilter::Reading read() { return FocusFilter::readCurrent(300ms); }
};

// True for a failure alone; a yes or no answer and NotFound both give false.
bool failed(const FocusFilter::Reading& reading) {
    return std::holds_alternative<FocusFilter::Failure>(reading);
}

const FocusFilter::Reading notFound = FocusFilter::NotFound{};
// Stands in for a tool that hangs past its time limit.
const std::string hangs = "exec /bin/sleep 30";

}  // namespace

// Banners that are off settle the matter, so the failing bus calls do not turn the reading into a
// failure.
TEST_F(FocusFilterTest, BannersOffMeanQuietWhateverTheServiceSays) {
    fakeGsettings("echo false");
    fakeGdbus("exit 1", "exit 1");
    EXPECT_EQ(read(), FocusFilter::Reading(true));
}

TEST_F(FocusFilterTest, AnInhibitedNotificationServiceMeansQuiet) {
    // No gsettings script exists yet, so the first reading rests on the service alone. The second
    // shows that enabled banners do not override it.
    fakeGdbus("echo '(true,)'", "echo '(<true>,)'");
    EXPECT_EQ(read(), FocusFilter::Reading(true));
    fakeGsettings("echo true");
    EXPECT_EQ(read(), FocusFilter::Reading(true));
}

TEST_F(FocusFilterTest, SettingsThatSayNotQuietGiveFalseNotNotFound) {
    fakeGsettings("echo true");
    fakeGdbus("echo '(false,)'", "echo '(<true>,)'");  // inhibited, but nobody owns the name
    EXPECT_EQ(read(), FocusFilter::Reading(false));
    fakeGdbus("echo '(true,)'", "echo '(<false>,)'");
    EXPECT_EQ(read(), FocusFilter::Reading(false));
}

TEST_F(FocusFilterTest, OnlyAbsentSettingsMeanNoFilter) {
    EXPECT_EQ(read(), notFound) << "neither tool installed";

    // This script stays for the rest of the test, so the remaining readings depend on what gdbus
    // says.
    fakeGsettings("echo 'No such schema' >&2; exit 1", false);
    fakeGdbus("echo '(false,)'", "exit 1");
    EXPECT_EQ(read(), notFound) << "no GNOME schema, no notification service";

    fakeGdbus("echo '(true,)'", "echo 'No such property' >&2; exit 1");
    EXPECT_EQ(read(), notFound) << "a service that cannot be inhibited";

    environment.unset("DBUS_SESSION_BUS_ADDRESS");
    // A session bus is commonly found as `bus` in the runtime folder. Pointing that at the
    // temporary folder keeps the machine's own bus out of the test.
    environment.set("XDG_RUNTIME_DIR", bin.path().string());
    // Had gdbus been run, it would have timed out and given a failure, so NotFound shows that it
    // was skipped.
    fakeGdbus(hangs, hangs);
    EXPECT_EQ(read(), notFound) << "no session bus: gdbus is not even asked";
}

TEST_F(FocusFilterTest, TimeOutsAndFailuresAreFailuresNotAnAbsentFilter) {
    struct Case {
        const char* name;
        std::string gsettings;
        std::string owner;
        std::string inhibited;
    };
    // No row contains a clear sign of quiet. Where the banners are on but the service gives no
    // usable answer, the reading must be a failure and not false.
    const Case cases[] = {
        {"gsettings hangs", hangs, "echo '(false,)'", ""},
        {"gsettings fails on an existing key", "exit 1", "echo '(false,)'", ""},
        {"gsettings answers nonsense", "echo maybe", "echo '(false,)'", ""},
        {"the bus does not answer", "echo true", hangs, ""},
        {"the bus cannot be reached", "echo true", "echo 'Error connecting' >&2; exit 1", ""},
        {"the service does not answer", "echo true", "echo '(true,)'", hangs},
        {"the service answers nonsense", "echo true", "echo '(true,)'", "echo '(<7>,)'"},
    };
    for (const auto& c : cases) {
        fakeGsettings(c.gsettings);
        fakeGdbus(c.owner, c.inhibited);
        EXPECT_TRUE(failed(read())) << c.name;
    }
}

TEST(FocusFilterOutput, ParsesToolAnswers) {
    EXPECT_TRUE(FocusFilter::bannersOffIn("false\n"));
    EXPECT_FALSE(FocusFilter::bannersOffIn("true\n"));
    // Empty output gives the same result as "true", so this parser alone cannot tell an unusable
    // answer from enabled banners.
    EXPECT_FALSE(FocusFilter::bannersOffIn(""));
    EXPECT_TRUE(FocusFilter::inhibitedIn("(<true>,)\n"));
    // The value is accepted with or without the angle brackets that gdbus puts around a variant.
    EXPECT_TRUE(FocusFilter::inhibitedIn("(true,)"));
    EXPECT_FALSE(FocusFilter::inhibitedIn("(<false>,)\n"));
    EXPECT_FALSE(FocusFilter::inhibitedIn("Error: ..."));
}
