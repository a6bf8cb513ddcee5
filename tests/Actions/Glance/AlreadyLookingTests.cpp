// The checks shared by the glance watcher and the attention coordinator,
// over this test process as the owner of every session's terminal.
#include "Actions/Glance/AlreadyLooking.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brimlatch {
namespace {

/// Applications with one of them in front.
class FrontApplications : public FixedRunningApplications {
  public:
    // The front application is given separately from the list and never checked against it;
    // `std::nullopt` stands for a desktop with nothing in front.
    FrontApplications(std::vector<RunningApplication> applications,
                      std::optional<RunningApplication> front)
        : FixedRunningApplications(std::move(applications)), front_(std::move(front)) {}
    std::optional<RunningApplication> frontmost() override { return front_; }

  private:
    std::optional<RunningApplication> front_;
};

// Builds a session from the process that owns its terminal and the variables seen there. An
// `owner` of `std::nullopt` is a session whose owning process is not known.
Session owned(std::string id, std::optional<std::int64_t> owner,
              std::map<std::string, std::string> env = {}) {
    Session made;
    made.id = std::move(id);
    made.cwd = "/work";
    made.terminal.ownerPID = owner;
    made.terminal.env = std::move(env);
    return made;
}

// Either an environment marker or the bundle identifier is enough to count as inside a
// multiplexer. The marker has to hold a value: with `TMUX_PANE` empty the answer is false, even
// though `TMUX` is set beside it.
TEST(AlreadyLooking, knowsAMultiplexerByItsMarkers) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        std::optional<std::string> bundleID;
        bool inside;
    } cases[] = {
        {"no marker", {{"TERM", "xterm"}}, std::nullopt, false},
        {"a tmux pane", {{"TMUX_PANE", "%3"}}, std::nullopt, true},
        {"an empty tmux pane is none",
         {{"TMUX_PANE", ""}, {"TMUX", "/tmp/s,1,0"}},
         std::nullopt,
         false},
        {"a Herdr pane", {{"HERDR_PANE_ID", "p1"}}, std::nullopt, true},
        {"a Herdr core terminal", {{"HC_TERMINAL_ID", "t1"}}, std::nullopt, true},
        {"the Herdr application", {}, "dev.herdr.app", true},
        {"another application", {}, "XTerm", false},
    };
    // The owner is 1 in each case, so only the variables and the bundle identifier can change the
    // answer.
    for (const Case& c : cases) {
        Session session = owned("claude:s", 1, c.env);
        session.terminal.bundleID = c.bundleID;
        EXPECT_EQ(AlreadyLooking::isInsideMultiplexer(session), c.inside) << c.name;
    }
}

// The parent process is an ancestor of the session's owner, yet it must not count as the host
// while the owner is itself a listed application. That is why `other` in front yields nothing
// here.
TEST(AlreadyLooking, keepsTheSessionsTheFrontmostApplicationHostsItself) {
    const RunningApplication self{static_cast<std::int32_t>(getpid()), "Tests", "Tests",
                                  RunningApplication::ActivationPolicy::regular};
    const RunningApplication other{static_cast<std::int32_t>(getppid()), "Shell", "Shell",
                                   RunningApplication::ActivationPolicy::regular};
    // The second and third sessions each differ from the first in one respect that must exclude
    // them: a tmux marker, and no known owner.
    const std::vector<Session> sessions{
        owned("claude:here", getpid()),
        owned("claude:pane", getpid(), {{"TMUX_PANE", "%1"}}),
        owned("claude:nobody", std::nullopt),
    };

    FrontApplications selfInFront({self, other}, self);
    auto hosted = AlreadyLooking::hostedByFrontmostApp(sessions, selfInFront);
    ASSERT_EQ(hosted.sessions.size(), 1u);
    EXPECT_EQ(hosted.sessions[0].id, "claude:here");
    EXPECT_EQ(hosted.app, self);

    FrontApplications otherInFront({self, other}, other);
    // The result is assigned over the earlier one, so `app` has to come back empty rather than
    // keep `self`.
    hosted = AlreadyLooking::hostedByFrontmostApp(sessions, otherInFront);
    EXPECT_TRUE(hosted.sessions.empty());
    EXPECT_EQ(hosted.app, std::nullopt) << "no application when it hosts nothing";

    FrontApplications nothingInFront({self, other}, std::nullopt);
    hosted = AlreadyLooking::hostedByFrontmostApp(sessions, nothingInFront);
    EXPECT_TRUE(hosted.sessions.empty());
    EXPECT_EQ(hosted.app, std::nullopt);
}

TEST(AlreadyLooking, neverAnswersASessionInAMultiplexerPane) {
    // One window running one terminal is enough to settle on a lone candidate, so the refusal
    // below can only come from the pane marker. An empty marker lets the session through again.
    GlanceMatch::Observation oneWindow;
    oneWindow.windowCount = 1;
    oneWindow.terminalCount = 1;
    EXPECT_EQ(AlreadyLooking::at({owned("claude:here", 5)}, oneWindow), "claude:here");
    EXPECT_EQ(AlreadyLooking::at({owned("claude:pane", 5, {{"TMUX_PANE", "%1"}})}, oneWindow),
              std::nullopt);
    EXPECT_EQ(AlreadyLooking::at({owned("claude:pane", 5, {{"TMUX_PANE", ""}})}, oneWindow),
              "claude:pane");
    EXPECT_EQ(AlreadyLooking::at({}, oneWindow), std::nullopt);
}

}  // namespace
}  // namespace brimlatch
