// Marks a finished session read when the user is plainly looking at it:
// while the frontmost application hosts an unread finish, it looks at that
// application every second and marks the session it has shown for two
// seconds running. It sleeps, with no timer at all, while the frontmost
// application hosts none, and wakes when another application is activated
// or a session newly finishes.
//
// Which application hosts which session, and what the multiplexers show,
// is read on background work; only the look at the frontmost application
// and the matching run on the main actor. Main actor only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Actions/Glance/GlanceMatch.hpp"
#include "Actions/Jump/TerminalHostResolver.hpp"
#include "Core/Runtime/MainTask.hpp"
#include "Core/Runtime/WeakSelf.hpp"
#include "Core/Session/Session.hpp"
#include "Platform/Desktop/ApplicationActivation.hpp"
#include "Platform/Desktop/RunningApplications.hpp"

namespace brimlatch {

class SessionStore;

class GlanceWatcher {
  public:
    /// The shortest sleep between two looks, whatever `pollInterval` says.
    static constexpr std::chrono::milliseconds shortestSleep{50};

    /// What the watcher reads of the desktop; the application uses `live`,
    /// tests put fakes in.
    struct Environment {
        /// Main actor.
        std::function<std::optional<RunningApplication>()> frontmost;
        /// The running applications. Main actor.
        std::function<std::vector<RunningApplication>()> applications;
        /// The sessions outside multiplexers that `front` hosts. Blocking;
        /// called on background work.
        std::function<std::vector<Session>(const std::vector<Session>&, const RunningApplication&,
                                           const std::vector<RunningApplication>&)>
            hostedBy;
        /// Where a session inside a multiplexer shows. Blocking; called on
        /// background work.
        std::function<HostResolution(const Session&, const std::vector<RunningApplication>&)>
            resolveHost;
        /// What a session's multiplexer layers show now.
        std::function<MainTask<MultiplexerView::Reading>(
            std::vector<MultiplexerHop>, std::optional<std::int64_t>, std::optional<std::string>)>
            readPanes;
        /// One look at an application (allowing AppleScript, reading the
        /// screen). Main actor.
        std::function<GlanceMatch::Observation(const RunningApplication&, bool, bool)> observe;
        /// Whether the screen is locked: X11 lockers leave the active window
        /// as it was, so the application in front says nothing then. Main
        /// actor.
        std::function<bool()> screenLocked;
        std::shared_ptr<ApplicationActivation> activations;

        /// This desktop.
        static Environment live();
    };

    explicit GlanceWatcher(SessionStore& store, Environment environment = Environment::live());
    ~GlanceWatcher();
    GlanceWatcher(const GlanceWatcher&) = delete;
    GlanceWatcher& operator=(const GlanceWatcher&) = delete;

    /// Between two looks.
    Duration pollInterval = std::chrono::seconds(1);
    /// How long a session must be on screen before it is marked read.
    Duration dwell = std::chrono::seconds(2);
    /// Sessions never to mark; none until set.
    std::function<bool(const std::string&)> leavesAlone = [](const std::string&) { return false; };

    /// Listens for activations and looks at once.
    void start();
    /// Stops listening and looking.
    void stop();
    /// Starts looking when the frontmost application may host an unread
    /// finish; a look under way already sees the change.
    void reevaluate();
    /// Whether a run of looks is under way.
    bool isPolling() const { return poller_.isRunning(); }

    /// Done and unread, or waiting on the question its turn closed on.
    static bool isUnreadFinish(const Session& session);

  private:
    using Multiplexed = std::vector<std::pair<Session, TerminalHost>>;
    struct Candidates {
        std::vector<Session> direct;
        Multiplexed multiplexed;
        std::optional<RunningApplication> app;
        bool isEmpty() const { return !app || (direct.empty() && multiplexed.empty()); }
    };

    std::vector<Session> unreadFinishes() const;
    MainTask<Candidates> candidates();
    MainTask<void> poll();
    MainTask<std::vector<GlanceMatch::ClientSurface>> clientSurfaces(Multiplexed multiplexed);

    SessionStore& store_;
    Environment environment_;
    bool watching_ = false;
    MainTaskHandle poller_;
    /// Something changed while a look was under way.
    bool lookAgain_ = false;
    WeakSelf<GlanceWatcher> self_{this};
};

}  // namespace brimlatch
