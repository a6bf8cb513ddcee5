/*
 * Checks the texts made for durations, stopwatch readings, day-and-time captions and tool symbols.
 * The first two and the symbols are plain tables of input and expected text. The captions depend
 * on the zone and locale of the process, so the test program starts itself again for them: the
 * parent passes the moments in an environment variable, the child prints one marked line per
 * moment, and the parent reads these back through a pipe and compares them.
 */
#include "Conversation/Prose/ConversationTime.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "Conversation/Prose/ToolGlyph.hpp"

namespace brimlatch {
namespace {

TEST(ConversationTime, SpanRoundsBeforeItChoosesItsForm) {
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0s"},
        {4.4, "4s"},
        {59.4, "59s"},
        {59.5, "1m 0s"},
        {61, "1m 1s"},
        {3599.4, "59m 59s"},
        {3599.5, "1h 0m"},
        {3600, "1h 0m"},
        {7260, "2h 1m"},
        {86400, "24h 0m"},
        {-4.6, "-5s"},
        {-0.4, "0s"},
        {std::nan(""), "0s"},
        {infinity, "0s"},
        {-infinity, "0s"},
        {1e300, "0s"},
        {-1e300, "0s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConversationTime::span(c.seconds), c.text) << c.seconds;
}

// Fractions are cut off, so 59.9 still shows 0:59. Hours appear only from 3600 on: 100000 is 27
// hours, 46 minutes and 40 seconds. Negative and unusable values show 0:00.
TEST(ConversationTime, StopwatchNeverRoundsUp) {
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0:00"},     {7.9, "0:07"},          {59.9, "0:59"},     {60, "1:00"},
        {754, "12:34"},  {3599.9, "59:59"},      {3600, "1:00:00"},  {100000, "27:46:40"},
        {-3, "0:00"},    {std::nan(""), "0:00"}, {infinity, "0:00"}, {-infinity, "0:00"},
        {1e300, "0:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConversationTime::stopwatch(c.seconds), c.text) << c.seconds;
}

TEST(ToolGlyph, EveryKindHasItsSymbol) {
    using Kind = ToolCall::Kind;
    const struct {
        Kind kind;
        const char* symbol;
    } cases[] = {
        {Kind::read, "doc.text"},
        {Kind::search, "magnifyingglass"},
        {Kind::list, "magnifyingglass"},
        {Kind::edit, "pencil"},
        {Kind::write, "doc.badge.plus"},
        {Kind::run, "terminal"},
        {Kind::web, "globe"},
        {Kind::helper, "person.2"},
        {Kind::plan, "list.bullet"},
        {Kind::ask, "questionmark.bubble"},
        {Kind::mcp, "puzzlepiece.extension"},
        {Kind::image, "photo"},
        {Kind::other, "wrench.and.screwdriver"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToolGlyph::symbol(c.kind), c.symbol) << ToolCall::rawValue(c.kind);
}

// The day-and-time captions of one zone and locale. The formatters are made
// once per process, so each zone and locale runs in a process of its own:
// this test program again, told the moments through its environment.
constexpr const char* dayCaseVariable = "BRIMLATCH_DAY_AND_TIME";

// The suite has a name of its own because the parent's filter selects it by that name. In an
// ordinary run the variable is unset and the test skips itself.
TEST(ConversationTimeInItsOwnProcess, WritesDayAndTime) {
    const char* moments = std::getenv(dayCaseVariable);
    if (!moments)
        GTEST_SKIP() << "run by DayAndTime in a process of its own";
    std::istringstream in(moments);
    // The first number is the present moment, and each one after it is a date to be captioned
    // against it.
    double now = 0;
    in >> now;
    double date = 0;
    while (in >> date) {
        // The test framework prints to the same output, so the mark lets the parent pick out the
        // captions.
        std::cout << "@"
                  << ConversationTime::dayAndTime(Date::fromUnixSeconds(date),
                                                  Date::fromUnixSeconds(now))
                  << "\n";
    }
}

// Runs this program's child case under `zone` and `locale`; its captions.
std::vector<std::string> captionsIn(const std::string& zone, const std::string& locale,
                                    const std::string& moments) {
    // The local array hides the system call of the same name, which is why the call is written
    // with a leading ::.
    int pipe[2];
    if (::pipe(pipe) != 0)
        return {};
    // Made before the fork: a child of a process with other threads must not
    // allocate before it execs.
    std::vector<std::string> environment = {"TZ=" + zone, "LANG=" + locale, "LC_ALL=" + locale,
                                            std::string(dayCaseVariable) + "=" + moments,
                                            "ASAN_OPTIONS=detect_leaks=0"};
    // These pointers lead into the strings of environment, which must not change or go away before
    // the exec.
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back(entry.data());
    // execve finds the end of the list by this null pointer. The child gets these entries as its
    // whole environment and inherits none of the parent's.
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=ConversationTimeInItsOwnProcess.*";
    // On Linux this path leads to the program now running, so the child is the same test binary.
    char* argv[] = {const_cast<char*>("/proc/self/exe"), filter.data(), nullptr};
    pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipe[1], STDOUT_FILENO);
        ::close(pipe[0]);
        ::close(pipe[1]);
        ::execve("/proc/self/exe", argv, envp.data());
        ::_exit(127);
    }
    ::close(pipe[1]);
    // The parent has just closed its copy of the write end. With that copy open, the loop below
    // would never see the end of the output.
    std::string output;
    char buffer[4096];
    ssize_t got = 0;
    // Read to the end before waiting: a child that filled the pipe while the parent sat in waitpid
    // would block for good.
    while ((got = ::read(pipe[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, std::size_t(got));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A failed exec arrives here as exit code 127, and a failed expectation in the child as a
    // nonzero code too. The child's output is shown to explain it.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    std::vector<std::string> captions;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("@"))
            captions.push_back(line.substr(1));
    }
    return captions;
}

std::string momentsText(double now, const std::vector<double>& dates) {
    std::ostringstream text;
    // The default of six digits would write 1774857600 as 1.77486e+09 and shift the moment; 17
    // digits bring any double back exactly.
    text.precision(17);
    text << now;
    for (double date : dates)
        text << " " << date;
    return text.str();
}

TEST(ConversationTime, DayAndTimeFollowsTheZoneAndTheLocale) {
    // Berlin moves its clocks on at 02:00 on 29 March 2026 (CET to CEST),
    // New York on 8 March 2026 (EST to EDT): the day before "now" has 23 hours.
    // Now: 10:00 local on the day after the change; then midnight today, the
    // last second of yesterday, noon two days back, and 01:30 on the day of
    // the change, before the clocks moved, with "now" at 00:30 the next day.
    struct Zone {
        const char* name;
        double now;
        double midnight;
        double lateYesterday;
        double twoDaysBack;
        double changeDayNow;
        double beforeTheChange;
    };
    // Taking two days back from midnight shows the short day: 1774821600 - 1774695600 is 126000
    // seconds, or 35 hours, made of 23 for the day of the change and 12 back to noon.
    const Zone berlin = {"Europe/Berlin", 1774857600, 1774821600, 1774821599,
                         1774695600,      1774823400, 1774744200};
    // The distances between the moments are the same as for Berlin, as both zones lose one hour on
    // the day before.
    const Zone newYork = {"America/New_York", 1773064800, 1773028800, 1773028799,
                          1772902800,         1773030600, 1772951400};
    const struct {
        const Zone* zone;
        const char* locale;
        std::vector<std::string> captions;
    } cases[] = {
        {&berlin,
         "en_GB.UTF-8",
         {"Today 00:00", "Yesterday 23:59", "Sat, 28 Mar 12:00", "Yesterday 01:30"}},
        {&berlin,
         "de_DE.UTF-8",
         {"Today 00:00", "Yesterday 23:59", "Sa., 28. M\u00E4rz 12:00", "Yesterday 01:30"}},
        {&berlin,
         "en_US.UTF-8",
         {"Today 12:00\u202FAM", "Yesterday 11:59\u202FPM", "Sat, Mar 28 12:00\u202FPM",
          "Yesterday 1:30\u202FAM"}},
        {&newYork,
         "en_US.UTF-8",
         {"Today 12:00\u202FAM", "Yesterday 11:59\u202FPM", "Sat, Mar 7 12:00\u202FPM",
          "Yesterday 1:30\u202FAM"}},
        {&newYork,
         "en_GB.UTF-8",
         {"Today 00:00", "Yesterday 23:59", "Sat, 7 Mar 12:00", "Yesterday 01:30"}},
        {&newYork,
         "de_DE.UTF-8",
         {"Today 00:00", "Yesterday 23:59", "Sa., 7. M\u00E4rz 12:00", "Yesterday 01:30"}},
    };
    // The words Today and Yesterday stay English in each locale, while the date and the clock
    // follow it.
    for (const auto& c : cases) {
        const Zone& zone = *c.zone;
        auto first = captionsIn(
            zone.name, c.locale,
            momentsText(zone.now, {zone.midnight, zone.lateYesterday, zone.twoDaysBack}));
        // A child takes a single "now", so the second one needs another run. At 00:30, going back
        // 24 hours would land at 23:30 two days earlier, so yesterday has to be found by the
        // calendar for 01:30 to be captioned correctly.
        auto changeDay =
            captionsIn(zone.name, c.locale, momentsText(zone.changeDayNow, {zone.beforeTheChange}));
        first.insert(first.end(), changeDay.begin(), changeDay.end());
        EXPECT_EQ(first, c.captions) << zone.name << " " << c.locale;
    }
}

}  // namespace
}  // namespace brimlatch
